/*
 * Records match texts into one case-folded concatenation and answers whether a text occurs in it.
 * Append folds each byte, marks GBK second bytes in lead_, and chains every fourth new gram start
 * into heads_ and next_, rebuilding the buckets when they grow too full. Contains searches short
 * texts directly from a cached resume point, and finds long ones through the chains.
 */
#include "run/seen_matches.h"

#include <algorithm>
#include <cstring>

namespace zandrel {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(AsciiFold(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// A fresh object keeps only the stepping and lets go of every buffer and the short-search cache.
void SeenMatches::Clear() { *this = SeenMatches(mode_); }

// Grows a container by a quarter at a time, so that its spare room stays small.
template <typename T>
void SeenMatches::Grow(T& container, size_t size) {
  if (size > container.capacity())
    container.reserve(std::max(size, container.capacity() + container.capacity() / 4));
}

size_t SeenMatches::MemoryBytes() const {
  size_t bytes =
      folded_.capacity() + lead_.capacity() * sizeof(std::uint64_t) +
      (next_.capacity() + heads_.capacity() + counts_.capacity()) * sizeof(std::uint32_t);
  for (const auto& [match, search] : shortSearches_) bytes += match.capacity() + 64;
  return bytes;
}

std::uint64_t SeenMatches::GramAt(const char* bytes) const {
  std::uint64_t gram;
  // memcpy reads eight bytes at any alignment; the caller must have eight bytes there.
  std::memcpy(&gram, bytes, kGram);
  return gram;
}

void SeenMatches::IndexGram(size_t start) {
  const size_t bucket = Bucket(GramAt(folded_.data() + start));
  // next_ has one slot per indexed start, at start / kStride, so starts must be indexed in
  // increasing order with none skipped.
  Grow(next_, start / kStride + 1);
  next_.push_back(heads_[bucket]);
  heads_[bucket] = static_cast<std::uint32_t>(start);
  if (counts_[bucket] != 0xFFFF) ++counts_[bucket];
}

void SeenMatches::Rebuild(size_t buckets) {
  int bits = 0;
  while ((size_t{1} << bits) < buckets) ++bits;
  // Bucket keeps the top `bits` bits of the multiplied gram: 256 buckets give bits 8 and shift 56.
  shift_ = 64 - bits;
  heads_.clear();
  counts_.clear();
  heads_.shrink_to_fit();
  counts_.shrink_to_fit();
  heads_.assign(size_t{1} << bits, kNone);
  counts_.assign(size_t{1} << bits, 0);
  const size_t grams = folded_.size() >= kGram ? folded_.size() - kGram + 1 : 0;
  next_.clear();
  for (size_t start = 0; start < grams; start += kStride) IndexGram(start);
}

void SeenMatches::Append(std::string_view match) {
  const size_t before = folded_.size();
  Grow(folded_, before + match.size());
  Grow(lead_, (before + match.size()) / 64 + 1);
  for (unsigned char c : match) {
    const size_t pos = folded_.size();
    if (pos / 64 >= lead_.size()) lead_.push_back(0);
    if (pendingTrail_) {
      lead_[pos / 64] |= std::uint64_t{1} << (pos % 64);
      pendingTrail_ = false;
    } else {
      // A byte of 0x80 or more starts a two-byte character unless it is itself a second byte; the
      // flag carries over into the next Append.
      pendingTrail_ = c >= 0x80;
    }
    folded_.push_back(static_cast<char>(AsciiFold(c)));
  }
  if (folded_.size() < kGram) return;
  const size_t grams = folded_.size() - kGram + 1;
  const size_t indexed = (grams + kStride - 1) / kStride;
  // Rebuilt once starts exceed twice the buckets, with at least half as many buckets as starts, so
  // a bucket holds about two starts on average.
  if (heads_.empty() || indexed > 2 * heads_.size()) {
    Rebuild(std::max<size_t>(256, indexed / 2));
    return;
  }
  // The starts not indexed yet: from the first multiple of the stride past those indexed before.
  const size_t done = before >= kGram - 1 ? before - (kGram - 1) : 0;
  for (size_t start = (done + kStride - 1) / kStride * kStride; start < grams; start += kStride)
    IndexGram(start);
}

bool SeenMatches::FoundAt(size_t pos, std::string_view folded) const {
  return pos + folded.size() <= folded_.size() &&
         std::memcmp(folded_.data() + pos, folded.data(), folded.size()) == 0 &&
         StartsCharacter(pos);
}

bool SeenMatches::Contains(std::string_view match) const {
  if (match.empty()) return !folded_.empty();
  if (match.size() > folded_.size()) return false;
  const std::string folded = Folded(match);
  if (folded.size() < kGram + kStride - 1) {
    ShortSearch& search = shortSearches_[folded];
    if (search.found) return true;
    // Resumes far enough back to catch a copy that runs over the old end: searched 100 and 5 bytes
    // resume at 96.
    const size_t from = search.searched >= folded.size() ? search.searched - folded.size() + 1 : 0;
    for (size_t at = from; at + folded.size() <= folded_.size(); ++at) {
      const void* hit =
          memmem(folded_.data() + at, folded_.size() - at, folded.data(), folded.size());
      if (!hit) break;
      at = static_cast<const char*>(hit) - folded_.data();
      // A hit inside a GBK character is passed over, and the search goes on from the byte after
      // it.
      if (StartsCharacter(at)) {
        search.found = true;
        return true;
      }
    }
    search.searched = folded_.size();
    return false;
  }
  // Only every kStride-th start is indexed, so of kStride grams in a row of the match, one
  // stands at an indexed start wherever the match is. The run of them that begins with the
  // rarest gram among a few spread over the match is looked up.
  const size_t last = folded.size() - kGram - (kStride - 1);
  const size_t step = std::max<size_t>(1, last / 7);
  size_t best = 0;
  std::uint32_t bestCount = kNone;  // above every count
  for (size_t offset = 0;; offset = std::min(offset + step, last)) {
    const std::uint32_t count = counts_[Bucket(GramAt(folded.data() + offset))];
    if (count < bestCount) {
      bestCount = count;
      best = offset;
    }
    if (offset == last) break;
  }
  for (size_t offset = best; offset < best + kStride; ++offset) {
    for (std::uint32_t start = heads_[Bucket(GramAt(folded.data() + offset))]; start != kNone;
         start = next_[start / kStride])
      if (start >= offset && FoundAt(start - offset, folded)) return true;
  }
  return false;
}

}  // namespace zandrel
