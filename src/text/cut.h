// Cutting text out between two delimiters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "text/walk_stats.h"

namespace zandrel {

using TextList = std::vector<std::string>;

// Whether a text cut out keeps the delimiters around it (spelled as passed) or not.
enum class Delimiters { Drop, Keep };
// Whether a block taken out of the working copy is removed there wherever it occurs, or only
// where it occurs first.
enum class Removal { EveryCopy, FirstCopy };

// The text between the first `left` and the next `right` after it; see the three cases in
// cut.cpp. `letters` applies to the left delimiter; the right one is always found ignoring case.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        Delimiters delimiters, CaseSensitivity letters, Stepping mode);

// Every text between the delimiters, in the order found; a block that occurs several times is
// listed once. Replaces the content of `out`. The loop goes on while the working copy holds
// `left` and a `right` after it, both spelled as passed; each block is found and removed with
// the letter case that `letters` says (the right delimiter always ignoring case).
//
// Ignoring case, removing every copy, with both delimiters given (how this system cuts), the loop
// is TakeBlocks' loop ending at BlockLoopEnd::NoExactPair, and follows TakeBlocks' rule for when
// it runs literally (`stats` counts it). With any other options it always runs literally.
void AllTextsBetween(std::string_view text, std::string_view left, std::string_view right,
                     Delimiters delimiters, CaseSensitivity letters, Removal removal, TextList& out,
                     Stepping mode, WalkStats* stats = nullptr);

// The quote check of an attribute: when the `window` bytes of the space-free text that start at
// `attribute` hold no double quote, the value counts as unquoted and every "=" becomes "=\"",
// every space "\"" and every ">" "\">".
std::string QuoteUnquotedValue(std::string text, std::string_view attribute, long window,
                               Stepping mode);

}  // namespace zandrel
