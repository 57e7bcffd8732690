// Reading the update-information page: its newest version and its list of changes, between the
// markers "[版本]" ... "[/版本]" and "[更新内容]" ... "[/更新内容]".
#pragma once

#include <string>
#include <string_view>

#include "text/cut.h"

namespace zandrel {

// The fetched page as UTF-8 text for display, up to its first zero byte: converted from GBK when
// the page declares gb2312 or gbk (a page GBK refuses is decoded leniently, U+FFFD for what does
// not convert), kept as it is otherwise (malformed UTF-8 repaired with U+FFFD).
std::string UpdatePageText(std::string_view body);

// True when the page holds "[版本]" with "[/版本]" after it.
bool HoldsVersion(std::string_view page);

// The text between the first "[版本]" and the next "[/版本]", untrimmed.
std::string ExtractVersion(std::string_view page);

// Every text between "[更新内容]" and "[/更新内容]", in page order; an item found twice is listed
// once.
TextList ExtractUpdateItems(std::string_view page);

}  // namespace zandrel
