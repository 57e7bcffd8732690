// Character stepping: how a text is walked one character at a time. In Stepping::Gbk a byte
// >= 0x80 starts a two-byte character; in Stepping::Byte every byte is a character (right for
// UTF-8 and ASCII, where a match never starts inside a multi-byte sequence). Offsets here count
// bytes from 0.
#pragma once

#include <cstddef>
#include <string_view>

namespace zandrel {

enum class Stepping { Byte, Gbk };

inline bool IsLeadByte(char byte, Stepping mode) {
  return mode == Stepping::Gbk && static_cast<unsigned char>(byte) >= 0x80;
}

// Length of the character that starts at `i`; a lead byte at the very end is a character of one.
inline size_t CharLength(std::string_view text, size_t i, Stepping mode) {
  return IsLeadByte(text[i], mode) && i + 1 < text.size() ? 2 : 1;
}

// Whether the last character of the text, stepped from its start, would take the byte after it.
inline bool EndsInsideCharacter(std::string_view text, Stepping mode) {
  if (mode != Stepping::Gbk) return false;
  size_t i = 0;
  while (i < text.size()) i += IsLeadByte(text[i], mode) ? 2 : 1;
  return i != text.size();
}

}  // namespace zandrel
