#include "encoding/meta_tag_walk.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/cut.h"
#include "text/text.h"

namespace zandrel {

namespace {

constexpr std::string_view kMetaOpen = "<meta ";
constexpr std::string_view kMetaClose = ">";
constexpr Stepping kStep = Stepping::Byte;
constexpr size_t kNone = std::string_view::npos;

// One "<meta " of the original text and the ">" that closes its tag there. Several spots can
// share a ">" ("<meta a <meta b>"): the later ones lie inside the tag of the first.
struct Spot {
  size_t start;
  size_t close;
  uint64_t hash;  // of the tag's bytes with the ASCII letters folded
  bool alive;
};

size_t TagLength(const Spot& s) { return s.close - s.start + 1; }

std::string_view TagBytes(std::string_view text, const Spot& s) {
  return text.substr(s.start, TagLength(s));
}

// The tag as the working-copy loop spells it: the opening as written in the loop, not as found.
std::string TagOf(std::string_view text, const Spot& s) {
  std::string tag(kMetaOpen);
  tag.append(text.substr(s.start + kMetaOpen.size(), s.close - s.start - kMetaOpen.size()));
  tag.append(kMetaClose);
  return tag;
}

// Every "<meta " that has a ">" after it, in text order. The walk ends at the first "<meta "
// without one, so nothing after it is needed.
std::vector<Spot> FindSpots(std::string_view text) {
  std::vector<Spot> spots;
  size_t from = 0;
  while (from < text.size()) {
    const size_t start = FindFrom(text, kMetaOpen, from, true, kStep);
    if (start == kNone) break;
    const size_t inside = start + kMetaOpen.size();
    // Spots that share a ">" find it once.
    size_t close = (!spots.empty() && spots.back().close >= inside)
                       ? spots.back().close
                       : FindFrom(text, kMetaClose, inside, false, kStep);
    if (close == kNone) break;
    spots.push_back({start, close, 0, true});
    from = inside;  // "<meta " cannot overlap itself
  }
  return spots;
}

// The hash of `bytes` followed by the bytes `hash` stands for.
uint64_t HashPrepend(uint64_t hash, std::string_view bytes) {
  constexpr uint64_t kBase = 0x100000001b3ULL;
  const std::string folded = AsciiLower(bytes);
  for (size_t i = folded.size(); i-- > 0;) {
    hash = hash * kBase + static_cast<unsigned char>(folded[i]);
  }
  return hash;
}

// Spots that share a ">" have nested tags, each the one after it plus the bytes in between, so
// hashing from the innermost outwards reads every byte once.
void HashSpots(std::string_view text, std::vector<Spot>& spots) {
  uint64_t hash = 0;
  for (size_t i = spots.size(); i-- > 0;) {
    const bool sharesClose = i + 1 < spots.size() && spots[i + 1].close == spots[i].close;
    if (sharesClose) {
      hash = HashPrepend(hash, text.substr(spots[i].start, spots[i + 1].start - spots[i].start));
    } else {
      hash = HashPrepend(0, TagBytes(text, spots[i]));
    }
    spots[i].hash = hash;
  }
}

uint64_t BucketKey(const Spot& s) { return s.hash ^ (TagLength(s) * 0x9e3779b97f4a7c15ULL); }

// The removed parts of the text as maximal runs of removed bytes, so the bytes that now stand
// before a removal are found in a few steps.
struct RemovedRuns {
  std::unordered_map<size_t, size_t> endByStart;
  std::unordered_map<size_t, size_t> startByEnd;

  // Removes [first, last] and returns the start of the run it became part of.
  size_t Remove(size_t first, size_t last) {
    size_t runStart = first;
    size_t runEnd = last;
    if (first > 0) {
      if (auto it = startByEnd.find(first - 1); it != startByEnd.end()) {
        runStart = it->second;
        endByStart.erase(runStart);
        startByEnd.erase(it);
      }
    }
    if (auto it = endByStart.find(last + 1); it != endByStart.end()) {
      runEnd = it->second;
      startByEnd.erase(runEnd);
      endByStart.erase(it);
    }
    endByStart[runStart] = runEnd;
    startByEnd[runEnd] = runStart;
    return runStart;
  }

  // Up to `count` remaining bytes right before `pos`, in text order.
  std::string BytesBefore(std::string_view text, size_t pos, size_t count) const {
    std::string bytes;
    while (bytes.size() < count && pos > 0) {
      if (auto it = startByEnd.find(pos - 1); it != startByEnd.end()) {
        pos = it->second;
        continue;
      }
      --pos;
      bytes.insert(bytes.begin(), text[pos]);
    }
    return bytes;
  }

  std::string Remaining(std::string_view text) const {
    std::vector<std::pair<size_t, size_t>> runs(endByStart.begin(), endByStart.end());
    std::sort(runs.begin(), runs.end());
    std::string rest;
    size_t pos = 0;
    for (const auto& [first, last] : runs) {
      rest.append(text.substr(pos, first - pos));
      pos = last + 1;
    }
    rest.append(text.substr(pos));
    return rest;
  }
};

// True when the bytes now before a removal end with the start of "<meta", so that they could run
// together with the bytes after it into a "<meta " that was not there before.
bool EndsWithMetaStart(std::string_view before) {
  for (size_t n = 1; n < kMetaOpen.size() && n <= before.size(); ++n) {
    if (EqualsIgnoreCase(TextRight(before, static_cast<long>(n)), kMetaOpen.substr(0, n))) {
      return true;
    }
  }
  return false;
}

// The loop as it is defined, from a working copy on.
void WalkLiterally(std::string work, const MetaTagVisitor& visit) {
  while (FindText(work, kMetaOpen, 1, true, kStep) != -1) {
    std::string tag = TextBetween(work, kMetaOpen, kMetaClose, true, false, kStep);
    std::string rest = ReplaceText(work, tag, "", kAll, false, kStep);
    // Nothing removed: the first "<meta " has no ">" after it and would be found again forever.
    if (rest.size() == work.size()) return;
    work = std::move(rest);
    if (visit(tag)) return;
  }
}

}  // namespace

void WalkMetaTags(std::string_view text, const MetaTagVisitor& visit, WalkStats* stats) {
  std::vector<Spot> spots = FindSpots(text);
  HashSpots(text, spots);
  std::unordered_map<uint64_t, std::vector<size_t>> buckets;
  for (size_t i = 0; i < spots.size(); ++i) buckets[BucketKey(spots[i])].push_back(i);

  RemovedRuns removed;
  std::vector<size_t> copies;
  size_t next = 0;
  while (true) {
    while (next < spots.size() && !spots[next].alive) ++next;
    if (next == spots.size()) {
      CountWalk(stats, true);
      return;
    }
    const Spot current = spots[next];
    const std::string_view currentBytes = TagBytes(text, current);

    // While no removal has joined text, the copies of the tag in the working copy are exactly the
    // remaining spots with the same tag; they never overlap, and none is found twice.
    copies.clear();
    for (size_t k : buckets[BucketKey(current)]) {
      const Spot& s = spots[k];
      if (s.alive && TagLength(s) == currentBytes.size() &&
          EqualsIgnoreCase(TagBytes(text, s), currentBytes)) {
        copies.push_back(k);
      }
    }

    bool joined = false;
    for (size_t k : copies) {
      const size_t first = spots[k].start;
      const size_t last = spots[k].close;
      for (size_t j = k; j < spots.size() && spots[j].start < last; ++j) spots[j].alive = false;
      const size_t runStart = removed.Remove(first, last);
      // A remaining spot whose tag held this one now reaches on to a later ">".
      if (k > 0 && spots[k - 1].alive && spots[k - 1].close == last) joined = true;
      if (EndsWithMetaStart(removed.BytesBefore(text, runStart, kMetaOpen.size() - 1))) {
        joined = true;
      }
    }

    if (visit(TagOf(text, current))) {
      CountWalk(stats, true);
      return;
    }
    if (joined) {
      CountWalk(stats, false);
      WalkLiterally(removed.Remaining(text), visit);
      return;
    }
  }
}

}  // namespace zandrel
