// Names of local paths that always stay one entry under the save folder.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace zandrel {

// One folder or file name of a local path, made safe: every "/" and NUL byte and every "\"
// character becomes "_", and a name that is then "", "." or ".." becomes "_", "_" or "__".
// "/" and NUL are replaced byte by byte, also where GBK stepping would take them for the second
// byte of a character, because the disk sees them as bytes. "%2f" and similar escapes stay as
// they are: on disk they are plain characters of a name.
std::string SafePathComponent(std::string_view name, Stepping mode);

}  // namespace zandrel
