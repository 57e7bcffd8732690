#include "text/block_walk.h"

#include <cstdint>
#include <unordered_map>

#include "text/folded_hash.h"
#include "text/nested_block_walk.h"
#include "text/offsets.h"

namespace zandrel {
namespace {

constexpr size_t npos = std::string_view::npos;

size_t CharEnd(std::string_view text, size_t i, Stepping mode) {
  return i + CharLength(text, i, mode);
}

// Whether the kept text and the text from `at` on, once joined, could hold an opening that
// begins in the kept text.
bool JoinMakesOpening(std::string_view kept, std::string_view text, size_t at,
                      std::string_view opening) {
  for (size_t k = 1; k < opening.size(); ++k) {
    if (kept.size() < k || text.size() - at < opening.size() - k) continue;
    if (EqualsIgnoreCase(kept.substr(kept.size() - k), opening.substr(0, k)) &&
        EqualsIgnoreCase(text.substr(at, opening.size() - k), opening.substr(k)))
      return true;
  }
  return false;
}

// The whole blocks taken so far, by hash; a hit is confirmed against the text.
class TakenBlocks {
 public:
  explicit TakenBlocks(std::string_view text) : text_(text) {}

  bool empty() const { return starts_.empty(); }
  // Whether the block of `hash.length` bytes at `start` equals one taken before.
  bool Contains(const FoldedHash& hash, size_t start) const {
    const auto [first, last] = starts_.equal_range(hash.Mixed());
    for (auto it = first; it != last; ++it)
      if (EqualsIgnoreCase(text_.substr(it->second, hash.length), text_.substr(start, hash.length)))
        return true;
    return false;
  }
  void Insert(const FoldedHash& hash, size_t start) {
    starts_.emplace(hash.Mixed(), static_cast<std::uint32_t>(start));
  }

 private:
  std::string_view text_;
  std::unordered_multimap<std::uint64_t, std::uint32_t> starts_;
};

// Whether an opening inside the block [start, end) has a block that was taken before: the
// earlier removal cut this block apart (or the opening overlaps the closing). The tails of the
// block are hashed in one pass from its end.
bool HoldsTakenBlock(std::string_view text, size_t start, size_t close, size_t end,
                     std::string_view opening, Stepping mode, const TakenBlocks& taken,
                     std::vector<size_t>& inner) {
  inner.clear();
  for (size_t at =
           FindFrom(text, opening, CharEnd(text, start, mode), CaseSensitivity::Ignore, mode);
       at != npos && at < end;
       at = FindFrom(text, opening, CharEnd(text, at, mode), CaseSensitivity::Ignore, mode)) {
    // An opening that overlaps the closing: a removal ahead can join it into a block that the
    // walk never sees.
    if (at + opening.size() > close) return true;
    inner.push_back(at);
  }
  if (inner.empty() || taken.empty()) return false;
  FoldedHash tail;
  size_t next = inner.size();
  for (size_t i = end; i-- > inner.front();) {
    tail.value =
        (AsciiFold(static_cast<unsigned char>(text[i])) + 1u) + FoldedHash::kBase * tail.value;
    ++tail.length;
    if (i == inner[next - 1]) {
      if (taken.Contains(tail, i)) return true;
      if (--next == 0) break;
    }
  }
  return false;
}

// The plain walk; nullopt when a removal reaches into a later block or joins a new opening.
std::optional<Blocks> WalkOnce(std::string_view text, std::string_view opening,
                               std::string_view closing, Stepping mode, const KeepBlock& keep,
                               BlockRest rest) {
  if (text.size() >= 0xFFFFFFFFu) return std::nullopt;
  Blocks out;
  // The rest kept is at most the text: room for it at once rather than a copy per doubling.
  if (rest == BlockRest::Keep) out.rest.reserve(text.size());
  TakenBlocks taken(text);
  std::vector<size_t> inner;
  size_t pos = 0;
  bool joined = false;
  while (true) {
    if (joined && JoinMakesOpening(out.rest, text, pos, opening)) return std::nullopt;
    const size_t start = FindFrom(text, opening, pos, CaseSensitivity::Ignore, mode);
    if (start == npos) break;
    const size_t close =
        FindFrom(text, closing, start + opening.size(), CaseSensitivity::Ignore, mode);
    if (close == npos) {
      out.unclosed = true;
      break;
    }
    const size_t end = close + closing.size();
    if (HoldsTakenBlock(text, start, close, end, opening, mode, taken, inner)) return std::nullopt;
    if (rest == BlockRest::Keep)
      out.rest.append(text.substr(pos, start - pos));
    else
      KeepLastBytes(out.rest, text.substr(pos, start - pos), opening.size());
    const FoldedHash block = HashFolded(text.substr(start, end - start));
    if (!taken.Contains(block, start)) {
      taken.Insert(block, start);
      const std::string_view inner =
          text.substr(start + opening.size(), close - start - opening.size());
      if (!keep || keep(inner)) out.inner.emplace_back(inner);
    }
    pos = end;
    joined = true;
  }
  if (rest == BlockRest::Keep) out.rest.append(text.substr(pos));
  return out;
}

// The loop as it is defined, block by block with replace-all.
Blocks TakeLiterally(std::string_view text, std::string_view opening, std::string_view closing,
                     Stepping mode, BlockLoopEnd end) {
  Blocks out;
  std::string work(text);
  const long n = static_cast<long>(opening.size());
  while (!opening.empty() && !closing.empty()) {
    if (end == BlockLoopEnd::NoExactPair) {
      const long s = FindText(work, opening, 1, CaseSensitivity::Match, mode);
      if (s == -1 || FindText(work, closing, s, CaseSensitivity::Match, mode) == -1) break;
    }
    const long p = FindText(work, opening, 1, CaseSensitivity::Ignore, mode);
    if (p == -1) break;
    const long q = FindText(work, closing, p + n, CaseSensitivity::Ignore, mode);
    if (q == -1) {
      out.unclosed = end == BlockLoopEnd::NoBlock;
      break;
    }
    std::string inner = TextMid(work, p + n, q - p - n);
    const std::string whole = std::string(opening) + inner + std::string(closing);
    work = ReplaceText(work, whole, "", kAll, CaseSensitivity::Ignore, mode);
    out.inner.push_back(std::move(inner));
  }
  out.rest = std::move(work);
  return out;
}

// The one pass: the plain walk, or the nested walk when a removal reaches into a later block
// (or the loop ends at NoExactPair); nullopt for the texts of the rule in block_walk.h.
std::optional<Blocks> WalkBlocks(std::string_view text, std::string_view opening,
                                 std::string_view closing, Stepping mode, BlockLoopEnd end,
                                 const KeepBlock& keep, BlockRest rest) {
  if (opening.empty() || closing.empty()) return std::nullopt;
  // A delimiter that ends inside a GBK character is matched on other character starts by the
  // searches than by the removals: only the literal loop follows both.
  if (EndsInsideCharacter(opening, mode) || EndsInsideCharacter(closing, mode)) return std::nullopt;
  if (end == BlockLoopEnd::NoBlock)
    if (auto walked = WalkOnce(text, opening, closing, mode, keep, rest)) return walked;
  return WalkNestedBlocks(text, opening, closing, mode, end, keep, rest);
}

}  // namespace

Blocks TakeBlocks(std::string_view text, std::string_view opening, std::string_view closing,
                  Stepping mode, WalkStats* stats, BlockLoopEnd end, const KeepBlock& keep,
                  BlockRest rest) {
  auto walked = WalkBlocks(text, opening, closing, mode, end, keep, rest);
  CountWalk(stats, OnePassIf(walked.has_value()));
  Blocks blocks = walked ? std::move(*walked) : TakeLiterally(text, opening, closing, mode, end);
  // The walks kept only the blocks asked for; the literal loop took them all.
  if (keep && !walked)
    std::erase_if(blocks.inner, [&keep](const std::string& inner) { return !keep(inner); });
  if (rest == BlockRest::Drop) std::string().swap(blocks.rest);
  return blocks;
}

}  // namespace zandrel
