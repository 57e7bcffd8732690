// The replacement pass done literally is one search over the whole text per entry. Here every
// whole occurrence of every raw reference in the original text is found in one walk (the raw
// references sorted, tried at each character that may begin a reference), and the entries are
// then played in order over those occurrences: an entry replaces its occurrences left to right,
// except one that overlaps the occurrence it replaced before it, or overlaps or touches a region
// that an earlier entry replaced. Beside a replacement that begins and ends with a byte that
// continues a path no occurrence is whole, and the text outside the replaced regions is the
// original text, so the result is the literal one, unless a replacement itself takes part in a
// later occurrence. The walk checks for that and leaves such texts to the literal pass:
//
// - a replacement that is empty, or begins or ends with a byte that cannot continue a path;
// - in GBK stepping, a raw reference or replacement that ends inside a two-byte character, which
//   would move the character starts after it;
// - a later raw reference standing whole inside or across a replacement, as the text around the
//   replacement stands when that later entry is applied.
#include "rewrite/replacement_walk.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "rewrite/sorted_references.h"

namespace zandrel {
namespace {

// Longer raw references make the check around every replacement costly: literal pass.
constexpr size_t kLongestRawReference = 4096;

bool ContinuesPath(char byte) { return CanContinuePath(static_cast<unsigned char>(byte)); }

// Appends, for each byte of `text`, whether it begins a character when the text is stepped from
// its start.
void AppendCharacterStarts(std::string_view text, Stepping mode, std::vector<unsigned char>& out) {
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    out.push_back(i == next);
    if (i == next) next += IsLeadByte(text[i], mode) ? 2 : 1;
  }
}

std::vector<std::string_view> RawTexts(const std::vector<ReplacementView>& entries) {
  std::vector<std::string_view> raws;
  raws.reserve(entries.size());
  for (const ReplacementView& entry : entries) raws.push_back(entry.raw);
  return raws;
}

// A region of the original text that an entry replaces. Raw references are at most
// kLongestRawReference bytes long.
struct Region {
  size_t begin;
  uint32_t length;
  uint32_t entry;  // index into the applied entries
  size_t end() const { return begin + length; }
};

// The original text around one replacement, as it stands when a given entry is applied.
struct Window {
  std::string bytes;
  std::vector<unsigned char> starts;  // whether each byte begins a character
  size_t localBegin = 0;              // the replacement in `bytes`
  size_t localEnd = 0;
  // The first entry from which on the window no longer holds: a region it crosses, not yet
  // replaced, is replaced by then. The number of entries when there is none.
  size_t validUntil = 0;
};

// One bit a byte of the text: whether a region of an earlier entry covers it.
class TakenBytes {
 public:
  explicit TakenBytes(size_t size) : bits_(size / 64 + 1, 0) {}

  void Take(size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) bits_[i / 64] |= uint64_t{1} << (i % 64);
  }

  // Whether any byte of [first, last] is taken.
  bool AnyIn(size_t first, size_t last) const {
    for (size_t word = first / 64; word <= last / 64; ++word) {
      uint64_t bits = bits_[word];
      if (word == first / 64) bits &= ~uint64_t{0} << (first % 64);
      if (word == last / 64 && last % 64 != 63) bits &= (uint64_t{1} << (last % 64 + 1)) - 1;
      if (bits != 0) return true;
    }
    return false;
  }

 private:
  std::vector<uint64_t> bits_;
};

class OneWalk {
 public:
  OneWalk(std::string_view text, const std::vector<ReplacementView>& entries, Stepping mode)
      : text_(text), mode_(mode), entries_(entries), references_(RawTexts(entries)) {
    const size_t count = references_.Kept().size();
    longestFrom_.assign(count + 1, 0);
    for (size_t k = count; k-- > 0;) longestFrom_[k] = std::max(longestFrom_[k + 1], Raw(k).size());
  }

  std::optional<std::string> Run() {
    if (references_.Kept().empty()) return std::string(text_);
    if (longestFrom_[0] > kLongestRawReference) return std::nullopt;
    MarkCharacterStarts();
    PlayEntries(WholeOccurrences());
    // The checks may look at about as many bytes as the literal pass would.
    budget_ = references_.Kept().size() * (text_.size() + 1) + 4096;
    for (size_t k = 0; k < regions_.size(); ++k)
      if (!StandsAlone(k)) return std::nullopt;
    return Rewritten();
  }

 private:
  size_t Count() const { return references_.Kept().size(); }
  std::string_view Raw(size_t entry) const {
    return references_.Text(static_cast<uint32_t>(entry));
  }
  std::string_view Local(size_t entry) const { return entries_[references_.Kept()[entry]].local; }

  bool StartsCharacter(size_t i) const { return mode_ == Stepping::Byte || starts_[i]; }

  void MarkCharacterStarts() {
    if (mode_ == Stepping::Byte) return;
    starts_.assign(text_.size(), 0);
    for (size_t i = 0; i < text_.size();) {
      starts_[i] = 1;
      i += CharLength(text_, i, mode_);
    }
  }

  // Every whole occurrence of an applied entry in the original text, as (entry, start), sorted by
  // entry and then start.
  std::vector<std::pair<uint32_t, size_t>> WholeOccurrences() const {
    std::vector<std::pair<uint32_t, size_t>> found;
    for (size_t begin = 0; begin < text_.size(); ++begin) {
      if (!references_.MayBeginWith(text_[begin])) continue;
      if (!StartsCharacter(begin) || (begin > 0 && ContinuesPath(text_[begin - 1]))) continue;
      references_.MatchesAt(text_, begin, [&](uint32_t id, size_t length) {
        const size_t end = begin + length;
        if (end == text_.size() || !ContinuesPath(text_[end])) found.emplace_back(id, begin);
      });
    }
    // Found in text order: a stable sort by entry keeps each entry's starts in order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return found;
  }

  // The regions each entry replaces, in text order.
  void PlayEntries(const std::vector<std::pair<uint32_t, size_t>>& occurrences) {
    TakenBytes taken(text_.size());  // the regions of earlier entries
    // Whether [begin, end) overlaps or touches a region of an earlier entry.
    auto nearTaken = [&](size_t begin, size_t end) {
      return taken.AnyIn(begin > 0 ? begin - 1 : 0, std::min(end, text_.size() - 1));
    };
    for (size_t next = 0; next < occurrences.size();) {
      const uint32_t entry = occurrences[next].first;
      const auto length = static_cast<uint32_t>(Raw(entry).size());
      const size_t first = regions_.size();
      size_t freeFrom = 0;  // the end of this entry's last region
      for (; next < occurrences.size() && occurrences[next].first == entry; ++next) {
        const size_t begin = occurrences[next].second;
        const size_t end = begin + length;
        if (begin < freeFrom || nearTaken(begin, end)) continue;
        regions_.push_back({begin, length, entry});
        freeFrom = end;
      }
      for (size_t k = first; k < regions_.size(); ++k)
        taken.Take(regions_[k].begin, regions_[k].end());
    }
    std::sort(regions_.begin(), regions_.end(),
              [](const Region& a, const Region& b) { return a.begin < b.begin; });
  }

  // Whether region k's replacement leaves every later entry's occurrences as they were found.
  bool StandsAlone(size_t k) {
    const Region& region = regions_[k];
    const std::string_view raw = Raw(region.entry);
    const std::string_view local = Local(region.entry);
    if (local.empty() || !ContinuesPath(local.front()) || !ContinuesPath(local.back()))
      return false;
    if (EndsInsideCharacter(raw, mode_) || EndsInsideCharacter(local, mode_)) return false;
    // The later entries, in stretches that see the same text around the replacement.
    for (size_t from = region.entry + 1; from < Count();) {
      const Window window = WindowAround(k, from);
      if (window.bytes.size() > budget_) return false;
      budget_ -= window.bytes.size();
      const size_t until = std::min(window.validUntil, Count() - 1);
      if (HasOccurrenceOverLocal(window, from, until)) return false;
      from = until + 1;
    }
    return true;
  }

  // The text around region k's replacement as entry `entry` sees it: the regions of the entries
  // before it replaced, the others not yet; far enough on both sides for every later raw
  // reference and the byte beside it.
  Window WindowAround(size_t k, size_t entry) const {
    Window window;
    window.validUntil = Count();
    const size_t reach = longestFrom_[entry] + 1;
    std::string left;  // reversed
    std::vector<unsigned char> leftStarts;
    size_t pos = regions_[k].begin;
    size_t next = k;  // regions_[next - 1] is the nearest region to the left
    while (left.size() < reach && pos > 0) {
      if (next > 0 && regions_[next - 1].end() == pos) {
        const Region& neighbour = regions_[next - 1];
        if (neighbour.entry < entry) {
          const std::string_view local = Local(neighbour.entry);
          std::vector<unsigned char> starts;
          AppendCharacterStarts(local, mode_, starts);
          left.append(local.rbegin(), local.rend());
          leftStarts.insert(leftStarts.end(), starts.rbegin(), starts.rend());
          pos = neighbour.begin;
          --next;
          continue;
        }
        window.validUntil = std::min<size_t>(window.validUntil, neighbour.entry);
      }
      --pos;
      left.push_back(text_[pos]);
      leftStarts.push_back(StartsCharacter(pos));
      if (next > 0 && pos <= regions_[next - 1].begin) --next;
    }
    window.bytes.assign(left.rbegin(), left.rend());
    window.starts.assign(leftStarts.rbegin(), leftStarts.rend());

    const std::string_view own = Local(regions_[k].entry);
    window.localBegin = window.bytes.size();
    window.bytes += own;
    AppendCharacterStarts(own, mode_, window.starts);
    window.localEnd = window.bytes.size();

    pos = regions_[k].end();
    next = k + 1;  // regions_[next] is the nearest region to the right
    while (window.bytes.size() - window.localEnd < reach && pos < text_.size()) {
      if (next < regions_.size() && regions_[next].begin == pos) {
        const Region& neighbour = regions_[next];
        if (neighbour.entry < entry) {
          const std::string_view local = Local(neighbour.entry);
          window.bytes += local;
          AppendCharacterStarts(local, mode_, window.starts);
          pos = neighbour.end();
          ++next;
          continue;
        }
        window.validUntil = std::min<size_t>(window.validUntil, neighbour.entry);
      }
      window.bytes.push_back(text_[pos]);
      window.starts.push_back(StartsCharacter(pos));
      ++pos;
      if (next < regions_.size() && pos >= regions_[next].end()) ++next;
    }
    return window;
  }

  // Whether a raw reference of the entries first..last stands whole in the window over any byte
  // of the replacement. A byte beyond the window's edges counts as one that cannot continue a
  // path, which only errs towards the literal pass.
  bool HasOccurrenceOverLocal(const Window& window, size_t first, size_t last) const {
    const std::string_view bytes = window.bytes;
    const size_t longest = longestFrom_[first];
    const size_t from = window.localBegin >= longest ? window.localBegin - longest + 1 : 0;
    bool found = false;
    for (size_t begin = from; begin < window.localEnd && !found; ++begin) {
      if (!window.starts[begin] || (begin > 0 && ContinuesPath(bytes[begin - 1]))) continue;
      references_.MatchesAt(bytes, begin, [&](uint32_t id, size_t length) {
        const size_t entry = id;
        const size_t end = begin + length;
        if (entry < first || entry > last || end <= window.localBegin) return;
        if (end == bytes.size() || !ContinuesPath(bytes[end])) found = true;
      });
    }
    return found;
  }

  // The rewritten text, made at its final size.
  std::string Rewritten() const {
    size_t size = text_.size();
    for (const Region& region : regions_) size = size - region.length + Local(region.entry).size();
    std::string out;
    out.reserve(size);
    size_t pos = 0;
    for (const Region& region : regions_) {
      out.append(text_.substr(pos, region.begin - pos));
      out.append(Local(region.entry));
      pos = region.end();
    }
    out.append(text_.substr(pos));
    return out;
  }

  std::string_view text_;
  Stepping mode_;
  const std::vector<ReplacementView>& entries_;
  SortedReferences references_;        // the applied entries: the first of each raw reference
  std::vector<size_t> longestFrom_;    // longest raw reference of applied entries k.. on
  std::vector<unsigned char> starts_;  // GBK: which bytes of the text begin a character
  std::vector<Region> regions_;
  size_t budget_ = 0;
};

}  // namespace

std::optional<std::string> ApplyReplacementsInOneWalk(std::string_view text,
                                                      const std::vector<ReplacementView>& entries,
                                                      Stepping mode) {
  return OneWalk(text, entries, mode).Run();
}

std::optional<std::string> ApplyReplacementsInOneWalk(std::string_view text,
                                                      const std::vector<Replacement>& entries,
                                                      Stepping mode) {
  return ApplyReplacementsInOneWalk(text, ViewsOf(entries), mode);
}

}  // namespace zandrel
