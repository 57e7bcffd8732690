// The block loops as they are defined, block by block with replace-all over a working copy: the
// reference that TakeBlocks and AllTextsBetween are compared with. Quadratic; for tests only.
#pragma once

#include <string_view>

#include "text/block_walk.h"
#include "text/cut.h"

namespace zandrel::testing {

Blocks TakeBlocksLiterally(std::string_view text, std::string_view opening,
                           std::string_view closing, Stepping mode,
                           BlockLoopEnd end = BlockLoopEnd::NoBlock);

void AllTextsBetweenLiterally(std::string_view text, std::string_view left, std::string_view right,
                              bool keepDelimiters, bool caseSensitive, bool firstOnly,
                              TextList& out, Stepping mode);

}  // namespace zandrel::testing
