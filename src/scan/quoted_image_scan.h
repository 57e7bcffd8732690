// Images that a script names by a quoted path: each string in double or single quotes that ends
// in an image extension (a query may follow) and holds nothing a literal path cannot hold.
#pragma once

#include <string_view>

#include "scan/scan_context.h"

namespace zandrel {

// Whether the text of a quoted string names an image: it ends in .png, .jpg, .jpeg, .gif, .webp,
// .svg, .ico or .bmp before any "?", has a name before that extension, and holds no space, "<",
// ">" or "+", no quote or backslash, and none of the "{", "}", "$" and "*" of templates and
// patterns.
bool NamesImage(std::string_view text);

// Records each such string of a script text, in order, resolved against the page; the match text
// is the string in double quotes.
void QuotedImageScan(std::string_view scriptText, ScanContext& context, FoundReferences& found);

}  // namespace zandrel
