// The line-end and markup steps of rewriting a saved file.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace zandrel {

// Every LF that is not already preceded by CR becomes CR LF; CR LF and a lone CR stay.
std::string NormalizeLineEnds(std::string_view text);

// Every run of consecutive CR LF pairs becomes one CR LF (no empty lines remain). The text is
// taken by value and collapsed where it lies: pass it with std::move when it is not needed after.
std::string CollapseBlankLines(std::string text);

// CollapseBlankLines for a page: the content of its <pre> and <textarea> elements (any letter
// case) keeps every line, as a browser shows it. An element that is never closed keeps its lines
// to the end of the page.
std::string CollapsePageBlankLines(std::string page, Stepping mode);

// Removes the integrity and crossorigin attributes from every <link and <script tag, so copied
// stylesheets and scripts load from the local folder.
std::string RemoveIntegrityAttributes(std::string_view text, Stepping mode);

// Removes the first <base ...> tag (and every copy of it) and the first </base...> text.
std::string RemoveBaseTag(std::string_view text, Stepping mode);

}  // namespace zandrel
