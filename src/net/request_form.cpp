/*
 * Turns a written address into the URL handed to libcurl and builds the header lines of each
 * request. Encoding happens first, then libcurl parses the result and it is accepted only with an
 * http or https scheme and a host. Header lines come from three fixed lines plus the settings'
 * extra lines that pass IsHeaderLine.
 */
#include "net/request_form.h"

#include "net/curl_handles.h"
#include "paths/address_parts.h"
#include "text/ascii.h"
#include "text/percent_encoding.h"

namespace zandrel {
namespace {

// The test PercentEncoded applies to each byte after the host; '%' is not in the switch, so
// existing escapes survive.
bool MustEncode(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

// The characters of an HTTP token (a header name).
bool IsTokenCharacter(unsigned char c) {
  if (IsAsciiAlphanumeric(c)) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

// The name of a header line: the text before its ':' or ';'.
std::string_view HeaderName(std::string_view line) {
  // With neither ':' nor ';', find_first_of gives npos and the whole line comes back, which
  // IsHeaderLine then rejects.
  return line.substr(0, line.find_first_of(":;"));
}

}  // namespace

std::string EncodeAddressForRequest(std::string_view written) {
  // A "\\" in the path is a "/", as a browser reads it; the scheme and host stay as they are.
  const std::string slashed = WithSlashes(written);
  // pathStart is taken from the slashed text, so encoding starts where that text's path starts.
  return PercentEncoded(slashed, MustEncode, SplitAddress(slashed).pathStart);
}

std::string RequestUrl(std::string_view address) {
  const std::string encoded = EncodeAddressForRequest(address);
  if (encoded.empty()) return "";
  const UrlHandle url(curl_url());
  if (!url) return "";
  if (curl_url_set(url.get(), CURLUPART_URL, encoded.c_str(), CURLU_GUESS_SCHEME) != CURLUE_OK) {
    return "";
  }
  const std::string scheme = UrlPart(url.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") return "";
  if (UrlPart(url.get(), CURLUPART_HOST).empty()) return "";
  // libcurl's own rendering of the parsed URL is returned, not `encoded`.
  return UrlPart(url.get(), CURLUPART_URL);
}

bool IsHeaderLine(std::string_view line) {
  // The explicit length 3 keeps the NUL in the set; the bare literal would end before it.
  if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  const std::string_view name = HeaderName(line);
  if (name.empty() || name.size() == line.size()) return false;
  for (const char c : name) {
    if (!IsTokenCharacter(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::vector<std::string> RequestHeaderLines(const FetchSettings& settings) {
  std::vector<std::string> lines;
  for (const char* fixed : {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"}) {
    const std::string_view name = HeaderName(fixed);
    bool replaced = false;
    for (const std::string& extra : settings.extraHeaders) {
      if (IsHeaderLine(extra) && EqualsIgnoreCase(HeaderName(extra), name)) replaced = true;
    }
    if (!replaced) lines.emplace_back(fixed);
  }
  for (const std::string& extra : settings.extraHeaders) {
    if (IsHeaderLine(extra)) lines.push_back(extra);
  }
  return lines;
}

}  // namespace zandrel
