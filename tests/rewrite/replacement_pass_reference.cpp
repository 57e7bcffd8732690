#include "rewrite/replacement_pass_reference.h"

#include <unordered_set>

#include "text/text.h"

namespace zandrel::testing {
namespace {

bool WholeAt(std::string_view text, size_t hit, size_t end) {
  return (hit == 0 || !CanContinuePath(static_cast<unsigned char>(text[hit - 1]))) &&
         (end == text.size() || !CanContinuePath(static_cast<unsigned char>(text[end])));
}

// Every whole occurrence of raw (ignoring case), left to right, replaced by local; after an
// occurrence that is not whole the search goes on from its next character.
std::string ReplaceWhole(std::string_view text, std::string_view raw, std::string_view local,
                         Stepping mode) {
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t hit = FindFrom(text, raw, pos, true, mode);
    if (hit == std::string_view::npos) break;
    const size_t end = hit + raw.size();
    if (WholeAt(text, hit, end)) {
      out.append(text.substr(pos, hit - pos));
      out.append(local);
      pos = end;
    } else {
      const size_t next = hit + CharLength(text, hit, mode);
      out.append(text.substr(pos, next - pos));
      pos = next;
    }
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::string ApplyReplacementsLiterally(std::string_view text,
                                       const std::vector<Replacement>& entries, Stepping mode) {
  std::string result(text);
  std::unordered_set<std::string> applied;
  for (const Replacement& entry : entries) {
    if (entry.raw.empty() || !applied.insert(AsciiLower(entry.raw)).second) continue;
    result = ReplaceWhole(result, entry.raw, entry.local, mode);
  }
  return result;
}

}  // namespace zandrel::testing
