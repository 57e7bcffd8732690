#include "scan/movie_tag_walk.h"

#include <cstring>
#include <optional>
#include <unordered_set>

#include "text/cut.h"

namespace zandrel {
namespace {

constexpr size_t npos = std::string_view::npos;

// The last "<" that starts a character in [from, to); npos when there is none.
size_t LastOpening(std::string_view text, size_t from, size_t to, Stepping mode) {
  const std::string_view part = text.substr(from, to - from);
  if (mode == Stepping::Byte) {
    const void* hit = memrchr(part.data(), '<', part.size());
    return hit ? static_cast<const char*>(hit) - text.data() : npos;
  }
  size_t last = npos;
  for (size_t hit = FindFrom(part, "<", 0, false, mode); hit != npos;
       hit = FindFrom(part, "<", hit + 1, false, mode))
    last = from + hit;
  return last;
}

// The single walk; nullopt when the page needs the literal loop.
std::optional<std::vector<std::string>> Walk(std::string_view text, Stepping mode) {
  std::vector<std::string> tags;
  std::unordered_set<std::string> taken;  // lower-cased tag texts
  size_t pos = 0;                         // everything before it is final
  while (true) {
    const size_t swf = FindFrom(text, ".swf", pos, true, mode);
    if (swf == npos) return tags;
    // The "<" of this movie's tag must lie after what was taken before: otherwise the "<" left
    // behind by an earlier removal would open it.
    const size_t open = LastOpening(text, pos, swf, mode);
    if (open == npos) return std::nullopt;
    const size_t close = FindFrom(text, ">", open + 1, false, mode);
    if (close == npos) return std::nullopt;
    const std::string_view tag = text.substr(open + 1, close - open);
    if (tag.find('<') != npos) return std::nullopt;  // copies of it need not sit in tags
    std::string key = AsciiLower(tag);
    if (!taken.count(key)) {
      // A shorter tail of this tag taken before would have cut it apart.
      for (size_t start = open + 2; start <= swf; ++start)
        if (taken.count(AsciiLower(text.substr(start, close + 1 - start)))) return std::nullopt;
      tags.emplace_back(tag);
      taken.insert(std::move(key));
    }
    pos = close + 1;
  }
}

// The loop as it is defined.
std::vector<std::string> TakeLiterally(std::string_view pageText, Stepping mode) {
  std::vector<std::string> tags;
  std::string work(pageText);
  while (true) {
    const long s = FindText(work, ".swf", 1, true, mode);
    if (s == -1) break;
    const std::string_view before = std::string_view(work).substr(0, static_cast<size_t>(s - 1));
    const long lt = FindLastText(before, "<", true, mode);
    const std::string_view after =
        lt == -1 ? std::string_view(work) : std::string_view(work).substr(static_cast<size_t>(lt));
    std::string tag = TextBetween(after, "", ">", true, false, mode);
    std::string shorter = ReplaceText(work, tag, "", kAll, false, mode);
    // A "<" with no ">" after it removes nothing: the scan ends there.
    if (shorter.size() == work.size()) break;
    work = std::move(shorter);
    tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace

std::vector<std::string> MovieTagsOf(std::string_view pageText, Stepping mode, WalkStats* stats) {
  auto walked = Walk(pageText, mode);
  CountWalk(stats, walked.has_value());
  if (walked) return std::move(*walked);
  return TakeLiterally(pageText, mode);
}

}  // namespace zandrel
