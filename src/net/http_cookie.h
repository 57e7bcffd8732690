// Cookies as the client takes them: records from the login window's browser and lines of a
// Netscape cookie file, both turned into the lines libcurl's cookie engine reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zandrel {

// One cookie as the login window's browser holds it.
struct HttpCookie {
  std::string name;
  std::string value;
  // "example.com" matches that host only; ".example.com" also matches its sub-domains.
  std::string domain;
  std::string path = "/";
  bool secure = false;       // sent over https only
  bool httpOnly = false;     // kept for completeness; it changes nothing for a GET
  std::int64_t expires = 0;  // Unix time; 0 = a session cookie
};

// The Netscape cookie-file line of a cookie; "" when a field holds a tab, CR, LF or NUL, or the
// name or domain is empty (such a cookie cannot be written as a line).
std::string NetscapeCookieLine(const HttpCookie& cookie);

// Whether a line may be handed to the cookie engine: a Netscape cookie-file line (it holds a
// tab) or a "Set-Cookie:" header line, not empty and without CR, LF or NUL. The engine reads
// "ALL", "SESS", "FLUSH" and "RELOAD" as commands; those are no cookie lines.
bool IsCookieLine(std::string_view line);

}  // namespace zandrel
