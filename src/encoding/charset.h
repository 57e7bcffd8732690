// Reading the character set a page declares in its meta tags.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace zandrel {

inline constexpr const char* kCharsetUtf8 = "UTF8";
inline constexpr const char* kCharsetGbk = "GBK2312";

// "GBK2312" when the first charset declared in a <meta ...> tag is exactly gb2312 or gbk
// (any letter case), "UTF8" otherwise. Steps byte by byte: its needles are ASCII. Reads the text
// up to its first zero byte.
std::string DetectCharset(std::string_view text);

// The stepping a run uses for a saved page.
Stepping SteppingFor(std::string_view pageText);

}  // namespace zandrel
