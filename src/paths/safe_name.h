// Names of local paths that always stay one entry under the save folder, and fit the disk.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace zandrel {

// One folder or file name of a local path, made safe: every "/" and NUL byte, every other control
// character (below 0x20, and 0x7f) and every "\" character becomes "_", and a name that is then
// "", "." or ".." becomes "_", "_" or "__". "/" and control bytes are replaced byte by byte, also
// where GBK stepping would take them for the second byte of a character, because the disk sees
// them as bytes. "%2f" and similar escapes stay as they are: on disk they are plain characters of
// a name.
std::string SafePathComponent(std::string_view name, Stepping mode);

// The longest name, in bytes as the disk sees it (UTF-8, also in a GBK run), that a saved folder or
// file is given. With at most two names under the save folder, a local path stays far below the
// 4,000 bytes a whole path may have.
inline constexpr size_t kMaxNameBytes = 200;

// A name no longer than kMaxNameBytes on disk: a longer one is cut at a character boundary, keeping
// its extension (the last "." and what follows, when that is at most 32 bytes and not the whole
// name), with "-" and 8 hex digits of a hash of the whole name before the extension, so two long
// names stay distinct. A name that fits is returned as it is.
std::string FitNameToDisk(std::string_view name, Stepping mode);

}  // namespace zandrel
