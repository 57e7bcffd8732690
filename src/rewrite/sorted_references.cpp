#include "rewrite/sorted_references.h"

namespace zandrel {
namespace {

// -1, 0 or 1 as a sorts before, with or after b, byte by byte ignoring ASCII letter case; a text
// sorts before the longer texts it begins.
int CompareFolded(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = SortedReferences::Fold(a[i]);
    const unsigned char y = SortedReferences::Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

SortedReferences::SortedReferences(const std::vector<std::string_view>& texts) {
  // The non-empty texts sorted, equal ones in the order given: the first of each run is kept.
  std::vector<uint32_t> sorted;
  sorted.reserve(texts.size());
  for (size_t k = 0; k < texts.size(); ++k)
    if (!texts[k].empty()) sorted.push_back(static_cast<uint32_t>(k));
  std::sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) {
    const int order = CompareFolded(texts[a], texts[b]);
    return order != 0 ? order < 0 : a < b;
  });
  std::vector<uint32_t> idOf(texts.size(), UINT32_MAX);
  size_t keptCount = 0;
  for (size_t k = 0; k < sorted.size(); ++k)
    if (k == 0 || CompareFolded(texts[sorted[k - 1]], texts[sorted[k]]) != 0) {
      idOf[sorted[k]] = 0;
      ++keptCount;
    }
  kept_.reserve(keptCount);
  texts_.reserve(keptCount);
  for (size_t k = 0; k < texts.size(); ++k) {
    if (idOf[k] == UINT32_MAX) continue;
    idOf[k] = static_cast<uint32_t>(kept_.size());
    kept_.push_back(static_cast<uint32_t>(k));
    texts_.push_back(texts[k]);
  }
  order_.reserve(keptCount);
  for (uint32_t index : sorted)
    if (idOf[index] != UINT32_MAX) order_.push_back(idOf[index]);
  // firstByte_[b] counts the texts whose first byte is below b.
  for (uint32_t id : order_) ++firstByte_[Fold(texts_[id][0]) + 1];
  for (size_t b = 1; b < firstByte_.size(); ++b) firstByte_[b] += firstByte_[b - 1];
  for (std::string_view text : texts_) {
    const unsigned char first = Fold(text[0]);
    mayBegin_[first] = true;
    if (first >= 'a' && first <= 'z') mayBegin_[first - 32] = true;
    if (text.size() == 1) continue;
    const unsigned pair = first * 256u + Fold(text[1]);
    firstTwo_[pair / 64] |= uint64_t{1} << (pair % 64);
  }
}

}  // namespace zandrel
