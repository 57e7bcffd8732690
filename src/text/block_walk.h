// The shrinking-copy loop that every scan runs: take the first block opening...closing from a
// working copy of a text, remove every copy of that block from the working copy (ignoring case),
// and go on until no opening is left or an opening has no closing after it.
//
// Done literally that is one replace-all over the rest of the text per block, which is quadratic.
// TakeBlocks walks the text once instead. Most texts need only the plain walk: a block that
// equals (ignoring case) one taken before is exactly what the earlier replace-all removed, and
// the text before the walk's position never changes. Texts with nested blocks, where a removal
// reaches inside a later block (minified stylesheets with @media, scripts with "<"), take the
// nested walk (nested_block_walk.h), which follows every removal in one pass. The rare texts
// where a removal joins bytes into a new delimiter, or where delimiters overlap, are taken by the
// literal loop, so the result is always the same.
#pragma once

#include <optional>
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

Blocks TakeBlocks(std::string_view text, std::string_view opening, std::string_view closing,
                  Stepping mode, WalkStats* stats = nullptr);

// The same loop done literally, block by block with replace-all; the reference for TakeBlocks.
Blocks TakeBlocksLiterally(std::string_view text, std::string_view opening,
                           std::string_view closing, Stepping mode);

// The loop in one pass over the text, ending as `end` says; nullopt for the texts that need
// the literal loop.
std::optional<Blocks> WalkBlocks(std::string_view text, std::string_view opening,
                                 std::string_view closing, Stepping mode, BlockLoopEnd end);

}  // namespace zandrel
