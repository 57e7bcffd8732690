// A hash of a text with ASCII letter case folded, that can be joined: the hash of a + b comes
// from the hashes of a and b. Equal hashes do not prove equal texts; callers compare the texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/ascii.h"

namespace zandrel {

struct FoldedHash {
  std::uint64_t value = 0;  // sum of byte[k] * base^k, modulo 2^64
  std::uint64_t power = 1;  // base^length
  std::uint32_t length = 0;

  static constexpr std::uint64_t kBase = 0x9E3779B97F4A7C15ull;

  void Add(unsigned char byte) {
    value += power * (AsciiFold(byte) + 1u);
    power *= kBase;
    ++length;
  }
  void Add(std::string_view bytes) {
    // Four bytes a step: the steps depend on each other only through one multiplication.
    constexpr std::uint64_t b2 = kBase * kBase, b3 = b2 * kBase, b4 = b3 * kBase;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t whole = bytes.size() - bytes.size() % 4;
    for (size_t i = 0; i < whole; i += 4) {
      const std::uint64_t step = (AsciiFold(p[i]) + 1u) + kBase * (AsciiFold(p[i + 1]) + 1u) +
                                 b2 * (AsciiFold(p[i + 2]) + 1u) + b3 * (AsciiFold(p[i + 3]) + 1u);
      value += power * step;
      power *= b4;
    }
    length += static_cast<std::uint32_t>(whole);
    for (size_t i = whole; i < bytes.size(); ++i) Add(p[i]);
  }
  // This text followed by `after`.
  void Append(const FoldedHash& after) {
    value += power * after.value;
    power *= after.power;
    length += after.length;
  }
  bool operator==(const FoldedHash& other) const {
    return value == other.value && length == other.length;
  }
  // A well-mixed word for a bucket index.
  std::uint64_t Mixed() const {
    std::uint64_t x = value ^ (std::uint64_t{length} << 32 | length);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return x;
  }
};

inline FoldedHash HashFolded(std::string_view bytes) {
  FoldedHash hash;
  hash.Add(bytes);
  return hash;
}

}  // namespace zandrel
