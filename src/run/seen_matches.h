// SeenMatches: every match text recorded by a scanner in a run, concatenated without separator.
// A scanner skips a match that the concatenation already contains (ignoring case, as a substring,
// also across the seams between two recorded texts).
//
// The concatenation is kept lower-cased, with an index of where the runs of eight bytes (the
// "grams") that start at every fourth byte stand. A match of eleven bytes or more holds, wherever
// it stands, one of four grams in a row at an indexed start, so it is looked for only where those
// grams stand; a shorter one is searched for in the text, once per distinct short match and then
// only in the text recorded since. The index takes one byte per recorded byte and its buckets
// under two more, so the whole stays within 6 bytes per recorded byte, spare room included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/text.h"

namespace zandrel {

class SeenMatches {
 public:
  explicit SeenMatches(Stepping mode = Stepping::Byte) : mode_(mode) {}

  void Clear();
  void SetStepping(Stepping mode) { mode_ = mode; }
  bool Contains(std::string_view match) const;
  void Append(std::string_view match);

  // Bytes recorded, and bytes of memory held for them.
  size_t size() const { return folded_.size(); }
  size_t MemoryBytes() const;

 private:
  static constexpr size_t kGram = 8;
  static constexpr size_t kStride = 4;  // every kStride-th gram start is indexed
  struct ShortSearch {
    size_t searched = 0;  // the text up to here holds no copy that starts on a character
    bool found = false;
  };

  std::uint64_t GramAt(const char* bytes) const;
  size_t Bucket(std::uint64_t gram) const { return (gram * 0x9E3779B97F4A7C15ull) >> shift_; }
  void IndexGram(size_t start);
  void Rebuild(size_t buckets);
  bool StartsCharacter(size_t pos) const {
    return mode_ != Stepping::Gbk || !(lead_[pos / 64] >> (pos % 64) & 1);
  }
  bool FoundAt(size_t pos, std::string_view folded) const;
  template <typename T>
  static void Grow(T& container, size_t size);

  Stepping mode_;
  std::string folded_;                 // the concatenation, lower-cased
  std::vector<std::uint64_t> lead_;    // bit set: the byte is the second of a GBK character
  bool pendingTrail_ = false;          // the last byte starts a GBK character
  std::vector<std::uint32_t> next_;    // per indexed start: the previous start in its bucket
  std::vector<std::uint32_t> heads_;   // per bucket: the last gram start, or kNone
  std::vector<std::uint16_t> counts_;  // per bucket: the gram starts in it (at most 65535)
  int shift_ = 64;
  mutable std::unordered_map<std::string, ShortSearch> shortSearches_;
};

}  // namespace zandrel
