// Making the request address of a resolved address, and reading a reference as a browser does.
#pragma once

#include <string>
#include <string_view>

#include "run/request_address.h"

namespace zandrel {

// The request address of a resolved address, as a browser compares addresses: its tabs and line
// breaks dropped and its ends trimmed (ReferenceAsRead), the scheme and the host in lower case,
// the default port (":80" for http, ":443" for https) dropped, an empty path made "/", the "."
// and ".." segments resolved, the fragment and an empty query left off. "HTTP://H:80/a/../b.gif"
// and "http://h/b.gif#x" are both "http://h/b.gif".
RequestAddress RequestAddressOf(std::string_view resolved);

// A reference as a browser reads it before resolving it: every tab, LF and CR dropped wherever it
// stands, then the spaces and control characters at either end trimmed.
std::string ReferenceAsRead(std::string_view written);

}  // namespace zandrel
