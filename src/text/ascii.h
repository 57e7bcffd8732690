// ASCII letter case and character classes: the one place where A-Z and a-z are folded. Bytes
// outside ASCII are never changed or matched against letters.
#pragma once

#include <string>
#include <string_view>

namespace zandrel {

// Whether a search or a replacement matches ASCII letters ignoring their case or as written.
enum class CaseSensitivity { Ignore, Match };

inline constexpr unsigned char AsciiFold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}
inline constexpr bool IsAsciiLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline constexpr bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline constexpr bool IsAsciiAlphanumeric(unsigned char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c);
}

std::string AsciiLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool HasAsciiLetter(std::string_view text);

}  // namespace zandrel
