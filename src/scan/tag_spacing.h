// Tags written as a browser reads them, brought to the one shape that the tag-attribute scans
// read: the tag name followed by one space, attributes separated by spaces, and no spaces around
// the "=" of an attribute. So `<img` + LF + `src = a.png>` reads as `<img src=a.png>`. A tag runs
// from its "<" to the next ">", as the scans take it; quoted values are left as written. A text
// whose tags already have that shape comes back unchanged.
#pragma once

#include <string>
#include <string_view>

#include "text/stepping.h"

namespace zandrel {

// Reshapes the tags "<" + `tagName` followed by a tag space (ignoring case); with an empty
// `tagName`, every tag whose "<" is followed by a letter.
std::string TagsAsScanned(std::string_view text, std::string_view tagName, Stepping mode);

}  // namespace zandrel
