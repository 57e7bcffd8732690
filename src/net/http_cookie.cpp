/*
 * Turns a login-browser cookie into the tab-separated Netscape line that libcurl's cookie engine
 * reads, and checks lines before they reach that engine.
 */
#include "net/http_cookie.h"

#include "text/ascii.h"

namespace zandrel {

std::string NetscapeCookieLine(const HttpCookie& cookie) {
  for (const std::string* field : {&cookie.name, &cookie.value, &cookie.domain, &cookie.path}) {
    // A tab would shift the columns and a line break would start another line, so the whole cookie
    // is refused.
    if (field->find_first_of(std::string_view("\t\r\n\0", 4)) != std::string::npos) return "";
  }
  if (cookie.name.empty() || cookie.domain.empty()) return "";
  const bool subdomains = cookie.domain.front() == '.';
  std::string line;
  if (cookie.httpOnly) line += "#HttpOnly_";
  line += cookie.domain;
  line += subdomains ? "\tTRUE\t" : "\tFALSE\t";
  line += cookie.path.empty() ? "/" : cookie.path;
  line += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
  // A negative expiry is written as 0, the session-cookie value.
  line += std::to_string(cookie.expires < 0 ? 0 : cookie.expires);
  line += "\t" + cookie.name + "\t" + cookie.value;
  return line;
}

bool IsCookieLine(std::string_view line) {
  if (line.empty()) return false;
  if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  return line.find('\t') != std::string_view::npos || StartsWithIgnoreCase(line, "Set-Cookie:");
}

}  // namespace zandrel
