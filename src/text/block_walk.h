// The shrinking-copy loop that every scan runs: take the first block opening...closing from a
// working copy of a text, remove every copy of that block from the working copy (ignoring case),
// and go on until no opening is left or an opening has no closing after it.
//
// Done literally that is one replace-all over the rest of the text per block, which is quadratic.
// TakeBlocks gives the same result in one pass over the text. The pass works on the text as it
// was, so it cannot see bytes that a removal brings together; TakeBlocks runs the loop literally
// instead, on these texts and no others:
//   - a delimiter is empty, or ends inside a two-byte character (GBK stepping);
//   - two delimiters overlap in the text, except a closing that lies wholly inside the opening
//     that begins a block (and not even that when the loop ends at BlockLoopEnd::NoExactPair);
//   - a removal joins the bytes on its two sides into a new opening or closing;
//   - the text is 4 GB or longer.
// `stats` counts which of the two ran. Ordinary pages and real stylesheets take the one pass.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "text/walk_stats.h"

namespace zandrel {

struct Blocks {
  // The text between opening and closing of each block taken, in order, as it stands in the
  // working copy.
  std::vector<std::string> inner;
  // The working copy when the loop ended: the text without every block removed.
  std::string rest;
  // The loop ended on an opening with no closing after it.
  bool unclosed = false;
};

// When the loop ends.
enum class BlockLoopEnd {
  // No opening is left, or the first one has no closing after it.
  NoBlock,
  // The working copy holds no opening spelled exactly as passed that has a closing spelled
  // exactly as passed after it (the loop of AllTextsBetween; the blocks themselves are still
  // found and removed ignoring case).
  NoExactPair,
};

// Whether an inner text goes into Blocks::inner. The loop is the same whatever it says: a caller
// that wants a few of a page's million tags need not hold the others.
using KeepBlock = std::function<bool(std::string_view inner)>;

// Whether the caller wants Blocks::rest; without it the one pass keeps only the few bytes it
// looks back at, where the rest of a large page is a copy of most of it.
enum class BlockRest { Keep, Drop };

Blocks TakeBlocks(std::string_view text, std::string_view opening, std::string_view closing,
                  Stepping mode, WalkStats* stats = nullptr,
                  BlockLoopEnd end = BlockLoopEnd::NoBlock, const KeepBlock& keep = {},
                  BlockRest rest = BlockRest::Keep);

}  // namespace zandrel
