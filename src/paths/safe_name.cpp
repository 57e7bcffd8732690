#include "paths/safe_name.h"

#include <cstdint>
#include <cstdio>

#include "encoding/convert.h"

namespace zandrel {
namespace {

constexpr size_t kMaxExtensionBytes = 32;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The bytes the name has on disk.
size_t DiskLength(std::string_view name, Stepping mode) {
  return mode == Stepping::Gbk ? GbkToUtf8Lenient(name).size() : name.size();
}

// 8 hex digits of the name's 32-bit FNV-1a hash.
std::string HashDigits(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 16777619u;
  }
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
  return digits;
}

// The start of the next character after `i`: GBK characters by their lead byte, UTF-8 sequences by
// their continuation bytes (a Byte run's text is UTF-8 or ASCII).
size_t NextBoundary(std::string_view text, size_t i, Stepping mode) {
  if (mode == Stepping::Gbk) return i + CharLength(text, i, mode);
  ++i;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

}  // namespace

std::string SafePathComponent(std::string_view name, Stepping mode) {
  std::string safe = ReplaceText(name, "\\", "_", kAll, true, mode);
  for (char& c : safe)
    if (c == '/' || IsControl(static_cast<unsigned char>(c))) c = '_';
  if (safe.empty() || safe == ".") return "_";
  if (safe == "..") return "__";
  return safe;
}

std::string FitNameToDisk(std::string_view name, Stepping mode) {
  if (DiskLength(name, mode) <= kMaxNameBytes) return std::string(name);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes)
    dot = name.size();
  const std::string_view stem = name.substr(0, dot);
  const std::string tail = "-" + HashDigits(name) + std::string(name.substr(dot));
  const size_t room = kMaxNameBytes - DiskLength(tail, mode);
  // The longest run of whole characters of the stem that fits the room; each step takes at least
  // one byte, so the walk ends.
  size_t cut = 0;
  size_t length = 0;
  while (cut < stem.size()) {
    const size_t next = NextBoundary(stem, cut, mode);
    length += DiskLength(stem.substr(cut, next - cut), mode);
    if (length > room) break;
    cut = next;
  }
  return std::string(stem.substr(0, cut)) + tail;
}

}  // namespace zandrel
