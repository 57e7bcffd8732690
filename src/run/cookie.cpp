/*
 * Converts cookies to and from the seven tab-separated fields of a Netscape cookie-file line. The
 * writer refuses fields that would split the line and derives the subdomain flag from a leading
 * "." of the domain. The line parser splits with Fields, checks the expiry with Whole, and turns a
 * TRUE flag back into a leading ".". The file parser hands each newline-separated piece to the
 * line parser and keeps the cookies it accepts.
 */
#include "run/cookie.h"

#include <charconv>

namespace zandrel {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

bool HoldsBreakingCharacter(std::string_view field) {
  // The explicit length 4 keeps the NUL in the set; a literal alone would end the view before it.
  return field.find_first_of(std::string_view("\t\r\n\0", 4)) != std::string_view::npos;
}

// The fields of a line between its tabs; more than `most` fields gives most + 1 (the caller
// refuses the line then).
std::vector<std::string_view> Fields(std::string_view line, size_t most) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  // Splitting stops after most + 1 fields, so a line with many tabs is not split to its end.
  while (fields.size() <= most) {
    const size_t tab = line.find('\t', at);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(at));
      break;
    }
    fields.push_back(line.substr(at, tab - at));
    at = tab + 1;
  }
  return fields;
}

std::optional<std::int64_t> Whole(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An empty text, a value outside int64 and any trailing character are refused, so "12x", " 12"
  // and "+12" are not expiries.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

Result<std::string, CookieLineError> NetscapeCookieLine(const Cookie& cookie) {
  for (const std::string* field : {&cookie.name, &cookie.value, &cookie.domain, &cookie.path}) {
    if (HoldsBreakingCharacter(*field)) return Failure(CookieLineError::BreakingCharacter);
  }
  if (cookie.name.empty() || cookie.domain.empty()) return Failure(CookieLineError::Nameless);
  const bool subdomains = cookie.domain.front() == '.';
  std::string line;
  if (cookie.httpOnly) line += kHttpOnlyPrefix;
  line += cookie.domain;
  line += subdomains ? "\tTRUE\t" : "\tFALSE\t";
  line += cookie.path.empty() ? "/" : cookie.path;
  line += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
  // A negative expiry is written as 0, a session cookie: domain ".example.org", empty path,
  // secure, expires -5, name "a", value "b" gives ".example.org\tTRUE\t/\tTRUE\t0\ta\tb".
  line += std::to_string(cookie.expires < 0 ? 0 : cookie.expires);
  line += '\t';
  line += cookie.name;
  line += '\t';
  line += cookie.value;
  return line;
}

std::optional<Cookie> ParseNetscapeCookieLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  // A CR, LF or NUL inside the line would end the line the writer writes back.
  if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return std::nullopt;
  Cookie cookie;
  // The prefix is tested before the comment test, since it also starts with "#".
  if (line.starts_with(kHttpOnlyPrefix)) {
    cookie.httpOnly = true;
    line.remove_prefix(kHttpOnlyPrefix.size());
  } else if (line.empty() || line.front() == '#') {
    return std::nullopt;
  }
  constexpr size_t kFieldCount = 7;
  const std::vector<std::string_view> fields = Fields(line, kFieldCount);
  // An empty last field (the value) is allowed; an empty domain or name is not.
  if (fields.size() != kFieldCount || fields[0].empty() || fields[5].empty()) return std::nullopt;
  const auto expires = Whole(fields[4]);
  if (!expires) return std::nullopt;
  cookie.domain = std::string(fields[0]);
  if (fields[1] == "TRUE" && cookie.domain.front() != '.') cookie.domain.insert(0, 1, '.');
  cookie.path = fields[2].empty() ? "/" : std::string(fields[2]);
  cookie.secure = fields[3] == "TRUE";
  cookie.expires = *expires < 0 ? 0 : *expires;
  cookie.name = std::string(fields[5]);
  cookie.value = std::string(fields[6]);
  return cookie;
}

std::vector<Cookie> ParseNetscapeCookies(std::string_view text) {
  std::vector<Cookie> cookies;
  while (!text.empty()) {
    const size_t lineEnd = text.find('\n');
    if (auto cookie = ParseNetscapeCookieLine(text.substr(0, lineEnd))) {
      cookies.push_back(std::move(*cookie));
    }
    // A last piece with no newline is still parsed; a text ending in a newline gives no empty
    // piece, because the loop ends on an empty text.
    if (lineEnd == std::string_view::npos) break;
    text.remove_prefix(lineEnd + 1);
  }
  return cookies;
}

}  // namespace zandrel
