// Cutting text out between two delimiters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scan/text.h"

namespace zandrel {

using TextList = std::vector<std::string>;

// The text between the first `left` and the next `right` after it; see the three cases in
// cut.cpp. With keepDelimiters the result is left + text + right, spelled as passed.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        bool keepDelimiters, bool caseSensitive, Stepping mode);

// Every text between the delimiters, in the order found; a block that occurs several times is
// listed once. Replaces the content of `out`.
void AllTextsBetween(std::string_view text, std::string_view left, std::string_view right,
                     bool keepDelimiters, bool caseSensitive, bool firstOnly, TextList& out,
                     Stepping mode);

}  // namespace zandrel
