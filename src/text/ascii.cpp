/*
 * Case-insensitive comparisons built on AsciiFold, which lowers only A to Z, so bytes above 127
 * compare exactly as written.
 */
#include "text/ascii.h"

namespace zandrel {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(AsciiFold(static_cast<unsigned char>(c)));
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Folding maps each byte to one byte, so different lengths can never be equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiFold(static_cast<unsigned char>(a[i])) != AsciiFold(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  // The size check comes first so substr never yields fewer bytes than the prefix.
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool HasAsciiLetter(std::string_view text) {
  for (unsigned char c : text)
    if (IsAsciiLetter(c)) return true;
  return false;
}

}  // namespace zandrel
