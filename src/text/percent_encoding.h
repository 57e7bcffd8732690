// Bytes written as "%XX", as addresses carry them: for the request line and for showing an
// address in a status line or the mapping log.
#pragma once

#include <string>
#include <string_view>

namespace zandrel {

// `text` with each byte for which `mustEncode(byte)` holds written as "%" and two upper-case hex
// digits; the first `keep` bytes stay as they are.
template <typename MustEncode>
std::string PercentEncoded(std::string_view text, MustEncode mustEncode, size_t keep = 0) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (keep > text.size()) keep = text.size();
  std::string result(text.substr(0, keep));
  result.reserve(text.size() + 16);
  for (size_t i = keep; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (mustEncode(c)) {
      result += '%';
      result += kHex[c >> 4];
      result += kHex[c & 0x0F];
    } else {
      result += static_cast<char>(c);
    }
  }
  return result;
}

}  // namespace zandrel
