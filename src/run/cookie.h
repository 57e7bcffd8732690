// One cookie, as the HTTP client sends it and the browser holds it, and the one reader and writer
// of the Netscape cookie-file lines both of them exchange cookies in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/result.h"

namespace zandrel {

struct Cookie {
  // "example.org" matches that host only; ".example.org" also matches its subdomains.
  std::string domain;
  std::string path = "/";
  bool secure = false;       // sent over https only
  bool httpOnly = false;     // not for scripts; it changes nothing for a request
  std::int64_t expires = 0;  // seconds since 1970; 0 = ends with the session
  std::string name;
  std::string value;
  bool operator==(const Cookie&) const = default;
};

// Why a cookie cannot be written as a line.
enum class CookieLineError {
  BreakingCharacter,  // a field holds a tab, CR, LF or NUL, which would split or end the line
  Nameless,           // the name or the domain is empty
};

// The Netscape cookie-file line of a cookie (no line end): domain, subdomain flag, path, secure
// flag, expiry, name and value, separated by tabs; an HttpOnly cookie starts with "#HttpOnly_".
Result<std::string, CookieLineError> NetscapeCookieLine(const Cookie& cookie);

// One line of a Netscape cookie file (a trailing CR or LF is ignored); nullopt for a comment, a
// blank line or a malformed one (not seven fields, no domain or name, an expiry that is not a
// number). A line with the subdomain flag TRUE gives a domain with a leading ".".
std::optional<Cookie> ParseNetscapeCookieLine(std::string_view line);

// Every cookie of a Netscape cookie file's text, in order; malformed lines are skipped.
std::vector<Cookie> ParseNetscapeCookies(std::string_view text);

}  // namespace zandrel
