// SeenMatches: every match text recorded by a scanner in a run, concatenated without separator.
// A scanner skips a match that the concatenation already contains (ignoring case, as a substring,
// also across the seams between two recorded texts).
//
// The concatenation is kept lower-cased, with an index of where each run of eight bytes (a
// "gram") starts. A match of eight bytes or more is looked for only where its rarest gram stands;
// a shorter one is searched for in the text, once per distinct short match and then only in the
// text recorded since. The index takes four bytes per recorded byte and its buckets three to
// six more, so the whole stays within 16 bytes per recorded byte.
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
  std::vector<std::uint32_t> next_;    // per gram start: the previous start in its bucket
  std::vector<std::uint32_t> heads_;   // per bucket: the last gram start, or kNone
  std::vector<std::uint16_t> counts_;  // per bucket: the gram starts in it (at most 65535)
  int shift_ = 64;
  mutable std::unordered_map<std::string, ShortSearch> shortSearches_;
};

}  // namespace zandrel
