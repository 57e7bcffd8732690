#include "text/block_walk.h"

#include <optional>
#include <unordered_set>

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

// The single walk; nullopt when the text needs the literal loop.
std::optional<Blocks> Walk(std::string_view text, std::string_view opening,
                           std::string_view closing, Stepping mode) {
  Blocks out;
  std::unordered_set<std::string> taken;  // lower-cased whole blocks
  size_t pos = 0;
  bool joined = false;
  while (true) {
    if (joined && JoinMakesOpening(out.rest, text, pos, opening)) return std::nullopt;
    const size_t start = FindFrom(text, opening, pos, true, mode);
    if (start == npos) break;
    const size_t close = FindFrom(text, closing, start + opening.size(), true, mode);
    if (close == npos) {
      out.unclosed = true;
      break;
    }
    const size_t end = close + closing.size();
    // An opening inside this block whose own block was taken before: the earlier removal
    // cut this block apart.
    if (!taken.empty()) {
      for (size_t inner = FindFrom(text, opening, CharEnd(text, start, mode), true, mode);
           inner != npos && inner < end;
           inner = FindFrom(text, opening, CharEnd(text, inner, mode), true, mode)) {
        const size_t innerClose = FindFrom(text, closing, inner + opening.size(), true, mode);
        if (innerClose == npos) break;
        if (taken.count(AsciiLower(text.substr(inner, innerClose + closing.size() - inner))))
          return std::nullopt;
      }
    }
    out.rest.append(text.substr(pos, start - pos));
    if (taken.insert(AsciiLower(text.substr(start, end - start))).second)
      out.inner.emplace_back(text.substr(start + opening.size(), close - start - opening.size()));
    pos = end;
    joined = true;
  }
  out.rest.append(text.substr(pos));
  return out;
}

}  // namespace

Blocks TakeBlocksLiterally(std::string_view text, std::string_view opening,
                           std::string_view closing, Stepping mode) {
  Blocks out;
  std::string work(text);
  const long n = static_cast<long>(opening.size());
  while (!opening.empty() && !closing.empty()) {
    const long p = FindText(work, opening, 1, true, mode);
    if (p == -1) break;
    const long q = FindText(work, closing, p + n, true, mode);
    if (q == -1) {
      out.unclosed = true;
      break;
    }
    std::string inner = TextMid(work, p + n, q - p - n);
    const std::string whole = std::string(opening) + inner + std::string(closing);
    work = ReplaceText(work, whole, "", kAll, false, mode);
    out.inner.push_back(std::move(inner));
  }
  out.rest = std::move(work);
  return out;
}

Blocks TakeBlocks(std::string_view text, std::string_view opening, std::string_view closing,
                  Stepping mode) {
  if (opening.empty() || closing.empty()) return TakeBlocksLiterally(text, opening, closing, mode);
  // A delimiter that ends inside a GBK character is matched on other character starts by the
  // searches than by the removals: only the literal loop follows both.
  if (EndsInsideCharacter(opening, mode) || EndsInsideCharacter(closing, mode))
    return TakeBlocksLiterally(text, opening, closing, mode);
  if (auto walked = Walk(text, opening, closing, mode)) return std::move(*walked);
  return TakeBlocksLiterally(text, opening, closing, mode);
}

}  // namespace zandrel
