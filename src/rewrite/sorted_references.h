// The raw references of a replacement pass sorted ignoring ASCII letter case, so every reference
// that begins at a position of a text is found by narrowing a range of them byte by byte. It keeps
// four bytes an entry beside a view of its text, where a tree of the references' bytes kept about
// a hundred and thirty on a page of 500,000 distinct references.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zandrel {

class SortedReferences {
 public:
  // Takes the texts in order, leaving out each one that is empty or equal (ignoring case) to an
  // earlier one. A kept text's id is its place among the kept ones. The texts must outlive this.
  explicit SortedReferences(const std::vector<std::string_view>& texts);

  // The index in the given texts of each kept one, by id.
  const std::vector<uint32_t>& Kept() const { return kept_; }
  std::string_view Text(uint32_t id) const { return texts_[id]; }

  // Calls found(id, length) for every kept text that the bytes of `text` from `start` begin with
  // (ignoring case), shortest first.
  template <typename Found>
  void MatchesAt(std::string_view text, size_t start, Found&& found) const {
    if (start >= text.size()) return;
    const unsigned char first = Fold(text[start]);
    uint32_t lo = firstByte_[first];
    uint32_t hi = firstByte_[first + 1];
    if (lo == hi) return;
    // Most places begin no text: their first two bytes begin none, and no text is that one byte
    // (it would sort first).
    if (texts_[order_[lo]].size() > 1 && start + 1 < text.size() &&
        !BeginsAText(first, Fold(text[start + 1])))
      return;
    // Every text of order_[lo, hi) begins with the `depth` bytes of `text` from `start`.
    for (size_t depth = 1; lo < hi; ++depth) {
      // A text of exactly `depth` bytes sorts before the longer ones; there is at most one.
      if (texts_[order_[lo]].size() == depth) {
        found(order_[lo], depth);
        if (++lo == hi) return;
      }
      if (start + depth >= text.size()) return;
      if (hi - lo == 1) {
        const std::string_view last = texts_[order_[lo]];
        if (last.size() > text.size() - start) return;
        for (size_t i = depth; i < last.size(); ++i)
          if (Fold(last[i]) != Fold(text[start + i])) return;
        found(order_[lo], last.size());
        return;
      }
      const unsigned char byte = Fold(text[start + depth]);
      auto byteAt = [this, depth](uint32_t id) { return Fold(texts_[id][depth]); };
      const auto* begin = order_.data() + lo;
      const auto* end = order_.data() + hi;
      const auto* from = std::lower_bound(
          begin, end, byte, [&](uint32_t id, unsigned char b) { return byteAt(id) < b; });
      const auto* to = std::upper_bound(
          from, end, byte, [&](unsigned char b, uint32_t id) { return b < byteAt(id); });
      lo = static_cast<uint32_t>(from - order_.data());
      hi = static_cast<uint32_t>(to - order_.data());
    }
  }

  // Whether a kept text begins with this byte (ignoring case): where no text can begin, a walk
  // over a text need not call MatchesAt.
  bool MayBeginWith(char c) const { return mayBegin_[static_cast<unsigned char>(c)]; }

  static unsigned char Fold(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + 32) : byte;
  }

 private:
  std::vector<std::string_view> texts_;  // the kept texts, by id
  std::vector<uint32_t> kept_;           // their indices in the given texts, by id
  std::vector<uint32_t> order_;          // the ids, sorted by their texts ignoring case
  bool BeginsAText(unsigned char first, unsigned char second) const {
    const unsigned pair = first * 256u + second;
    return (firstTwo_[pair / 64] >> (pair % 64)) & 1u;
  }

  // order_[firstByte_[b], firstByte_[b + 1]) holds the texts whose first byte folds to b.
  std::array<uint32_t, 257> firstByte_{};
  // By byte as written: whether a kept text begins with it (firstByte_ says so too; a table, as
  // walks ask it of every byte).
  std::array<bool, 256> mayBegin_{};
  // One bit per pair of folded bytes that a kept text of two bytes or more begins with.
  std::array<uint64_t, 65536 / 64> firstTwo_{};
};

}  // namespace zandrel
