#include "text/nested_block_walk.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "text/folded_hash.h"
#include "text/offsets.h"

namespace zandrel {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr size_t npos = std::string_view::npos;

class NestedWalk {
 public:
  NestedWalk(std::string_view text, std::string_view opening, std::string_view closing,
             Stepping mode, BlockLoopEnd end, const KeepBlock& keep, BlockRest rest)
      : text_(text),
        opening_(opening),
        closing_(closing),
        mode_(mode),
        end_(end),
        keep_(keep),
        rest_(rest) {}

  std::optional<Blocks> Run();

 private:
  struct Opening {
    std::uint32_t pos = 0;
    std::uint32_t prev = kNone, next = kNone;  // the openings still in the working copy
    std::uint32_t group = kNone;               // the closing that ends its block; kNone: none
    std::uint32_t end = 0;                     // the end of that closing in the text
    std::uint32_t removedNext = kNone;         // its block was removed: the opening after it
    std::uint32_t stamp = 0;                   // the last pass that matched it
    bool alive = true;
    bool exact = false;          // spelled as passed
    bool embedsClosing = false;  // a closing lies inside it
    FoldedHash seg;              // up to the next opening of its group, or to the closing
    FoldedHash block;            // up to the end of its group's closing
  };
  struct Closing {
    std::uint32_t pos = 0;
    std::uint32_t prev = kNone, next = kNone;  // the closings still in the working copy
    std::uint32_t removedFrom = kNone;         // it ended a removed block that began here
    bool alive = true;
    bool exact = false;
    FoldedHash lead;  // from the previous closing to the group's first opening (or to it)
  };

  bool FindDelimiters();
  bool BuildGroups();
  void Index(std::uint32_t k);
  void MatchesOf(std::uint32_t head, const std::string& whole, std::vector<std::uint32_t>& out);
  bool Remove(std::uint32_t k);
  bool ExactPairLeft();
  bool JoinMakesDelimiter(std::uint32_t start, std::uint32_t end, const std::string& rest);
  std::uint32_t OpeningAtOrAfter(size_t pos) const;
  std::uint32_t ClosingEndingAt(size_t pos) const;
  // The working copy between two of its positions in the text (neither inside a removed block);
  // `k` is the first opening at or after `from`.
  void AppendContent(std::string& out, size_t from, size_t to, std::uint32_t k) const;
  std::uint32_t BlockEnd(const Opening& o) const { return o.end; }
  size_t n() const { return opening_.size(); }
  size_t m() const { return closing_.size(); }

  std::string_view text_, opening_, closing_;
  Stepping mode_;
  BlockLoopEnd end_;
  const KeepBlock& keep_;
  BlockRest rest_;
  std::vector<Opening> opens_;
  std::vector<Closing> closes_;
  std::uint32_t firstAlive_ = kNone;
  std::uint32_t pos_ = 0;  // the working copy is the kept text plus the text from here on
  FoldedHash closingHash_;
  // Openings by the hash of their block: bucket heads and chained entries (opening, next).
  std::vector<std::uint32_t> heads_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries_;
  std::uint64_t mask_ = 0;
  std::uint32_t pass_ = 0;
  // The first opening and the last closing that may still be spelled as passed.
  std::uint32_t exactOpen_ = 0, exactClose_ = 0;
};

// Counts the delimiters of one kind first, so that their records are made in place once: on a
// megabyte text, growing the vectors step by step costs more than the walk itself.
size_t CountOf(std::string_view text, std::string_view needle, Stepping mode) {
  size_t count = 0;
  for (size_t at = FindFrom(text, needle, 0, CaseSensitivity::Ignore, mode); at != npos;
       at = FindFrom(text, needle, at + CharLength(text, at, mode), CaseSensitivity::Ignore, mode))
    ++count;
  return count;
}

bool NestedWalk::FindDelimiters() {
  opens_.reserve(CountOf(text_, opening_, mode_));
  closes_.reserve(CountOf(text_, closing_, mode_));
  for (size_t at = FindFrom(text_, opening_, 0, CaseSensitivity::Ignore, mode_); at != npos;
       at = FindFrom(text_, opening_, at + CharLength(text_, at, mode_), CaseSensitivity::Ignore,
                     mode_)) {
    if (!opens_.empty() && opens_.back().pos + n() > at) return false;  // openings overlap
    Opening& o = opens_.emplace_back();
    o.pos = static_cast<std::uint32_t>(at);
    o.exact = text_.substr(at, n()) == opening_;
  }
  size_t k = 0;  // the first opening that does not end before the closing
  for (size_t at = FindFrom(text_, closing_, 0, CaseSensitivity::Ignore, mode_); at != npos;
       at = FindFrom(text_, closing_, at + CharLength(text_, at, mode_), CaseSensitivity::Ignore,
                     mode_)) {
    if (!closes_.empty() && closes_.back().pos + m() > at) return false;  // closings overlap
    while (k < opens_.size() && opens_[k].pos + n() <= at) ++k;
    if (k < opens_.size() && opens_[k].pos < at + m()) {
      Opening& host = opens_[k];
      // Only a closing wholly inside an opening is followed: the opening's own block skips it.
      if (host.pos > at || at + m() > host.pos + n()) return false;
      if (end_ == BlockLoopEnd::NoExactPair) return false;
      host.embedsClosing = true;
      continue;
    }
    Closing& c = closes_.emplace_back();
    c.pos = static_cast<std::uint32_t>(at);
    c.exact = text_.substr(at, m()) == closing_;
  }
  return true;
}

bool NestedWalk::BuildGroups() {
  const std::uint32_t openings = static_cast<std::uint32_t>(opens_.size());
  const std::uint32_t closings = static_cast<std::uint32_t>(closes_.size());
  for (std::uint32_t k = 0; k < openings; ++k) {
    opens_[k].prev = k == 0 ? kNone : k - 1;
    opens_[k].next = k + 1 == openings ? kNone : k + 1;
  }
  for (std::uint32_t j = 0; j < closings; ++j) {
    closes_[j].prev = j == 0 ? kNone : j - 1;
    closes_[j].next = j + 1 == closings ? kNone : j + 1;
  }
  firstAlive_ = openings ? 0 : kNone;
  exactClose_ = closings;

  size_t bucketCount = 16;
  while (bucketCount < 2 * static_cast<size_t>(openings)) bucketCount *= 2;
  heads_.assign(bucketCount, kNone);
  mask_ = bucketCount - 1;
  entries_.reserve(openings);

  std::uint32_t k = 0;
  size_t groupStart = 0;  // the end of the previous closing
  for (std::uint32_t j = 0; j < closings; ++j) {
    Closing& c = closes_[j];
    const std::uint32_t first = k;
    const size_t leadEnd = k < openings && opens_[k].pos < c.pos ? opens_[k].pos : c.pos;
    c.lead = HashFolded(text_.substr(groupStart, leadEnd - groupStart));
    for (; k < openings && opens_[k].pos < c.pos; ++k) {
      Opening& o = opens_[k];
      if (k != first && o.embedsClosing) return false;  // its closing would end the group
      const size_t segEnd =
          k + 1 < openings && opens_[k + 1].pos < c.pos ? opens_[k + 1].pos : c.pos;
      o.seg = HashFolded(text_.substr(o.pos, segEnd - o.pos));
      o.group = j;
      o.end = c.pos + static_cast<std::uint32_t>(m());
    }
    FoldedHash tail = closingHash_;
    for (std::uint32_t i = k; i-- > first;) {
      opens_[i].block = opens_[i].seg;
      opens_[i].block.Append(tail);
      tail = opens_[i].block;
      Index(i);
    }
    groupStart = c.pos + m();
  }
  for (std::uint32_t i = k + 1; i < openings; ++i)
    if (opens_[i].embedsClosing) return false;
  return true;
}

void NestedWalk::Index(std::uint32_t k) {
  const size_t bucket = opens_[k].block.Mixed() & mask_;
  entries_.emplace_back(k, heads_[bucket]);
  heads_[bucket] = static_cast<std::uint32_t>(entries_.size() - 1);
}

// Every opening whose block, in the working copy, equals the head's block `whole`; the head
// first. Entries of openings that left the working copy or whose block moved elsewhere are
// dropped from the chain on the way.
void NestedWalk::MatchesOf(std::uint32_t head, const std::string& whole,
                           std::vector<std::uint32_t>& out) {
  ++pass_;
  out.assign(1, head);
  opens_[head].stamp = pass_;
  const FoldedHash& target = opens_[head].block;
  const size_t bucket = target.Mixed() & mask_;
  std::uint32_t* link = &heads_[bucket];
  std::string content;
  while (*link != kNone) {
    auto& [k, next] = entries_[*link];
    Opening& o = opens_[k];
    if (!o.alive || o.group == kNone || (o.block.Mixed() & mask_) != bucket) {
      *link = next;
      continue;
    }
    if (o.stamp != pass_ && o.block == target) {
      o.stamp = pass_;
      const size_t end = BlockEnd(o);
      bool equal;
      if (end - o.pos == whole.size()) {
        // Nothing inside it was removed: it stands in the text as it is.
        equal = EqualsIgnoreCase(text_.substr(o.pos, whole.size()), whole);
      } else {
        content.clear();
        AppendContent(content, o.pos, end, k);
        equal = EqualsIgnoreCase(content, whole);
      }
      if (equal) out.push_back(k);
    }
    link = &next;
  }
  std::sort(out.begin(), out.end(), std::greater<>());
}

// Removes the block of opening k from the working copy. False when the result would no longer
// follow the loop.
bool NestedWalk::Remove(std::uint32_t k) {
  Opening& o = opens_[k];
  const std::uint32_t g = o.group;
  Closing& c = closes_[g];
  c.removedFrom = o.pos;
  const std::uint32_t lastPrefix = o.prev != kNone && opens_[o.prev].group == g ? o.prev : kNone;
  std::uint32_t after = k;  // the first opening after the removed block still in the copy
  std::uint32_t last = k;   // the last opening of the group
  while (after != kNone && opens_[after].group == g) {
    opens_[after].alive = false;
    last = after;
    after = opens_[after].next;
  }
  // The first opening of the text after the block: past the removed blocks inside the last seg.
  const size_t blockEnd = c.pos + m();
  std::uint32_t beyond = last + 1;
  while (beyond < opens_.size() && opens_[beyond].pos < blockEnd)
    beyond = opens_[beyond].removedNext != kNone ? opens_[beyond].removedNext : beyond + 1;
  o.removedNext = beyond;
  (o.prev == kNone ? firstAlive_ : opens_[o.prev].next) = after;
  if (after != kNone) opens_[after].prev = o.prev;
  const std::uint32_t nextClosing = c.next;
  if (c.prev != kNone) closes_[c.prev].next = nextClosing;
  if (nextClosing != kNone) closes_[nextClosing].prev = c.prev;
  c.alive = false;

  if (lastPrefix == kNone) {
    // The text around the removed block joins into one stretch in front of the next group.
    if (nextClosing != kNone) {
      FoldedHash lead = c.lead;
      lead.Append(closes_[nextClosing].lead);
      closes_[nextClosing].lead = lead;
    }
    return true;
  }
  // The openings in front of it now reach to the next closing: their group takes in the next.
  if (after != kNone && opens_[after].group == nextClosing && opens_[after].embedsClosing)
    return false;
  if (nextClosing == kNone) {
    for (std::uint32_t p = lastPrefix; p != kNone && opens_[p].group == g; p = opens_[p].prev)
      opens_[p].group = kNone;
    return true;
  }
  Closing& next = closes_[nextClosing];
  opens_[lastPrefix].seg.Append(next.lead);
  next.lead = c.lead;
  const bool nextHasOpenings = after != kNone && opens_[after].group == nextClosing;
  FoldedHash tail = nextHasOpenings ? opens_[after].block : closingHash_;
  for (std::uint32_t p = lastPrefix; p != kNone && opens_[p].group == g; p = opens_[p].prev) {
    Opening& q = opens_[p];
    q.group = nextClosing;
    q.end = next.pos + static_cast<std::uint32_t>(m());
    q.block = q.seg;
    q.block.Append(tail);
    tail = q.block;
    Index(p);
  }
  return true;
}

// The working copy still holds an opening spelled as passed with a closing spelled as passed
// after it.
bool NestedWalk::ExactPairLeft() {
  while (exactOpen_ < opens_.size() && (!opens_[exactOpen_].alive || !opens_[exactOpen_].exact))
    ++exactOpen_;
  if (exactOpen_ == opens_.size()) return false;
  while (exactClose_ > 0 && (!closes_[exactClose_ - 1].alive || !closes_[exactClose_ - 1].exact))
    --exactClose_;
  return exactClose_ > 0 && closes_[exactClose_ - 1].pos > opens_[exactOpen_].pos;
}

std::uint32_t NestedWalk::OpeningAtOrAfter(size_t pos) const {
  const auto it = std::lower_bound(opens_.begin(), opens_.end(), pos,
                                   [](const Opening& o, size_t p) { return o.pos < p; });
  return static_cast<std::uint32_t>(it - opens_.begin());
}

std::uint32_t NestedWalk::ClosingEndingAt(size_t pos) const {
  if (pos < m()) return kNone;
  const auto it = std::lower_bound(closes_.begin(), closes_.end(), pos - m(),
                                   [](const Closing& c, size_t p) { return c.pos < p; });
  return it != closes_.end() && it->pos == pos - m()
             ? static_cast<std::uint32_t>(it - closes_.begin())
             : kNone;
}

void NestedWalk::AppendContent(std::string& out, size_t from, size_t to, std::uint32_t k) const {
  while (true) {
    while (k < opens_.size() && opens_[k].pos < to && opens_[k].removedNext == kNone) ++k;
    if (k == opens_.size() || opens_[k].pos >= to) break;
    out.append(text_.substr(from, opens_[k].pos - from));
    from = BlockEnd(opens_[k]);
    k = opens_[k].removedNext;
  }
  if (to > from) out.append(text_.substr(from, to - from));
}

// Whether removing [start, end) joined the working copy into a new opening or closing.
bool NestedWalk::JoinMakesDelimiter(std::uint32_t start, std::uint32_t end,
                                    const std::string& rest) {
  const size_t need = std::max(n(), m()) - 1;
  std::string left;  // backwards
  for (size_t i = start; left.size() < need;) {
    if (i <= pos_) {
      // The kept text in front of the working copy's remainder.
      for (size_t r = rest.size(); r > 0 && left.size() < need; --r) left.push_back(rest[r - 1]);
      break;
    }
    const std::uint32_t j = ClosingEndingAt(i);
    if (j != kNone && closes_[j].removedFrom != kNone) {
      i = closes_[j].removedFrom;
      continue;
    }
    left.push_back(text_[--i]);
  }
  std::reverse(left.begin(), left.end());
  std::string window = left;
  for (size_t i = end; window.size() < left.size() + need && i < text_.size();) {
    const std::uint32_t k = OpeningAtOrAfter(i);
    if (k < opens_.size() && opens_[k].pos == i && opens_[k].removedNext != kNone) {
      i = BlockEnd(opens_[k]);
      continue;
    }
    window.push_back(text_[i++]);
  }
  const std::string_view view = window;
  for (std::string_view delimiter : {opening_, closing_})
    for (size_t at = left.size() >= delimiter.size() ? left.size() - delimiter.size() + 1 : 0;
         at < left.size() && at + delimiter.size() <= view.size(); ++at)
      if (EqualsIgnoreCase(view.substr(at, delimiter.size()), delimiter)) return true;
  return false;
}

std::optional<Blocks> NestedWalk::Run() {
  if (text_.size() >= kNone) return std::nullopt;
  closingHash_ = HashFolded(closing_);
  if (!FindDelimiters() || !BuildGroups()) return std::nullopt;
  const bool joinsMatter = n() > 1 || m() > 1;
  Blocks out;
  const bool keepRest = rest_ == BlockRest::Keep;
  if (keepRest) out.rest.reserve(text_.size());
  // Without the rest, the kept text is only the last bytes that JoinMakesDelimiter looks at, and
  // none with delimiters of one byte.
  const size_t lookBack = std::max(n(), m()) - 1;
  std::string piece;
  std::string whole;
  std::vector<std::uint32_t> matches;
  std::uint32_t next = 0;  // the first opening at or after pos_
  std::vector<std::pair<std::uint32_t, std::uint32_t>> removed;
  while (firstAlive_ != kNone) {
    if (end_ == BlockLoopEnd::NoExactPair && !ExactPairLeft()) break;
    const std::uint32_t head = firstAlive_;
    const Opening& h = opens_[head];
    if (h.group == kNone) {
      out.unclosed = end_ == BlockLoopEnd::NoBlock;
      break;
    }
    if (keepRest) {
      AppendContent(out.rest, pos_, h.pos, next);
    } else if (joinsMatter) {
      piece.clear();
      AppendContent(piece, pos_, h.pos, next);
      KeepLastBytes(out.rest, piece, lookBack);
    }
    const std::uint32_t blockEnd = BlockEnd(h);
    whole.clear();
    AppendContent(whole, h.pos, blockEnd, head);
    MatchesOf(head, whole, matches);
    removed.clear();
    for (std::uint32_t k : matches) {
      removed.emplace_back(opens_[k].pos, BlockEnd(opens_[k]));
      if (!Remove(k)) return std::nullopt;
    }
    pos_ = blockEnd;
    next = opens_[head].removedNext;
    if (joinsMatter)
      for (auto [start, end] : removed)
        if (JoinMakesDelimiter(start, end, out.rest)) return std::nullopt;
    const std::string_view inner = std::string_view(whole).substr(n(), whole.size() - n() - m());
    if (!keep_ || keep_(inner)) out.inner.emplace_back(inner);
  }
  if (keepRest) {
    AppendContent(out.rest, pos_, text_.size(), next);
    out.rest.shrink_to_fit();
  } else {
    std::string().swap(out.rest);
  }
  return out;
}

}  // namespace

std::optional<Blocks> WalkNestedBlocks(std::string_view text, std::string_view opening,
                                       std::string_view closing, Stepping mode, BlockLoopEnd end,
                                       const KeepBlock& keep, BlockRest rest) {
  return NestedWalk(text, opening, closing, mode, end, keep, rest).Run();
}

void KeepLastBytes(std::string& kept, std::string_view piece, size_t count) {
  if (piece.size() >= count) {
    kept.assign(piece.substr(piece.size() - count));
    return;
  }
  kept.append(piece);
  if (kept.size() > count) kept.erase(0, kept.size() - count);
}

}  // namespace zandrel
