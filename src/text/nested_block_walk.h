// The block loop of TakeBlocks in one pass over texts whose blocks nest: a half of TakeBlocks,
// which is the one to call.
//
// Every block of the loop is an opening followed by the text up to the first closing after it,
// so the openings between two closings form a group whose blocks all end at the group's closing,
// each a tail of the one before. The loop's working copy is the text with some blocks removed:
// removing one ends its group there, and the openings of the group in front of it now reach to
// the next closing. The walk keeps, for every opening still in the working copy, the hash of its
// block as the working copy has it, so each replace-all becomes a look-up of the openings whose
// block equals the one taken, and each removal updates only the openings of its own group.
//
// It answers nullopt (take the literal loop) when delimiters overlap in the text, when a removal
// would join bytes into a new opening or closing, or when a closing inside an opening could end
// another block: the loop's results there depend on byte-level accidents that the groups do not
// follow.
#pragma once

#include <optional>
#include <string_view>

#include "text/block_walk.h"

namespace zandrel {

// Blocks::inner holds only the blocks `keep` wants; with BlockRest::Drop, Blocks::rest holds
// only the last bytes the walk looked back at.
std::optional<Blocks> WalkNestedBlocks(std::string_view text, std::string_view opening,
                                       std::string_view closing, Stepping mode, BlockLoopEnd end,
                                       const KeepBlock& keep = {},
                                       BlockRest rest = BlockRest::Keep);

// Appends `piece` to `kept` and keeps only its last `count` bytes: all that the walks look back
// at when the caller drops the rest.
void KeepLastBytes(std::string& kept, std::string_view piece, size_t count);

}  // namespace zandrel
