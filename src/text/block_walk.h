// The shrinking-copy loop that every scan runs: take the first block opening...closing from a
// working copy of a text, remove every copy of that block from the working copy (ignoring case),
// and go on until no opening is left or an opening has no closing after it.
//
// Done literally that is one replace-all over the rest of the text per block, which is quadratic.
// TakeBlocks walks the text once instead: a block that equals (ignoring case) one taken before
// is exactly what the earlier replace-all removed, and the text before the walk's position never
// changes. The few texts where a removal could join bytes into a new opening, or remove a block
// nested inside a later one, are taken by the literal loop, so the result is always the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace zandrel {

struct Blocks {
  // The text between opening and closing of each block taken, in order, as it stands in the text.
  std::vector<std::string> inner;
  // The working copy when the loop ended: the text without every block removed.
  std::string rest;
  // The loop ended on an opening with no closing after it.
  bool unclosed = false;
};

Blocks TakeBlocks(std::string_view text, std::string_view opening, std::string_view closing,
                  Stepping mode);

// The same loop done literally, block by block with replace-all; the reference for TakeBlocks.
Blocks TakeBlocksLiterally(std::string_view text, std::string_view opening,
                           std::string_view closing, Stepping mode);

}  // namespace zandrel
