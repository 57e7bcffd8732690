// Cutting text out between two delimiters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "text/walk_stats.h"

namespace zandrel {

using TextList = std::vector<std::string>;

// The text between the first `left` and the next `right` after it; see the three cases in
// cut.cpp. With keepDelimiters the result is left + text + right, spelled as passed.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        bool keepDelimiters, bool caseSensitive, Stepping mode);

// Every text between the delimiters, in the order found; a block that occurs several times is
// listed once. Replaces the content of `out`. The loop goes on while the working copy holds
// `left` and a `right` after it, both spelled as passed; each block is found and removed with
// the letter case that `caseSensitive` says (the right delimiter always ignoring case).
//
// Ignoring case, removing every copy, with both delimiters given (how this system cuts), the loop
// is TakeBlocks' loop ending at BlockLoopEnd::NoExactPair, and follows TakeBlocks' rule for when
// it runs literally (`stats` counts it). With any other options it always runs literally.
void AllTextsBetween(std::string_view text, std::string_view left, std::string_view right,
                     bool keepDelimiters, bool caseSensitive, bool firstOnly, TextList& out,
                     Stepping mode, WalkStats* stats = nullptr);

// The quote check of an attribute: when the `window` bytes of the space-free text that start at
// `attribute` hold no double quote, the value counts as unquoted and every "=" becomes "=\"",
// every space "\"" and every ">" "\">".
std::string QuoteUnquotedValue(std::string text, std::string_view attribute, long window,
                               Stepping mode);

}  // namespace zandrel
