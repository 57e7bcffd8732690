/*
 * Runs the replacement pass. It tries the one-walk version first, and falls back to applying
 * entries one at a time over the whole text when that version declines; searches ignore case and
 * step by character in the given mode.
 */
#include "rewrite/replacement_pass.h"

#include <unordered_set>

#include "rewrite/replacement_walk.h"
#include "text/offsets.h"

namespace zandrel {
namespace {

size_t NextCharacter(std::string_view text, size_t i, Stepping mode) {
  return i + CharLength(text, i, mode);
}

// Every whole occurrence of raw, left to right, replaced by local.
std::string ReplaceWhole(std::string_view text, std::string_view raw, std::string_view local,
                         Stepping mode) {
  std::string out;
  size_t pos = 0;
  bool changed = false;
  while (true) {
    const size_t hit = FindFrom(text, raw, pos, CaseSensitivity::Ignore, mode);
    if (hit == std::string_view::npos) break;
    const size_t end = hit + raw.size();
    // A hit is whole only when the bytes on both sides cannot continue a path; a text edge counts
    // as such a byte.
    const bool whole =
        (hit == 0 || !CanContinuePath(static_cast<unsigned char>(text[hit - 1]))) &&
        (end == text.size() || !CanContinuePath(static_cast<unsigned char>(text[end])));
    // Space is reserved only at the first hit; a text without hits is returned as a plain copy.
    if (!changed) {
      out.reserve(text.size());
      changed = true;
    }
    if (whole) {
      out.append(text.substr(pos, hit - pos));
      out.append(local);
      pos = end;
    } else {
      const size_t next = NextCharacter(text, hit, mode);
      out.append(text.substr(pos, next - pos));
      pos = next;
    }
  }
  if (!changed) return std::string(text);
  out.append(text.substr(pos));
  return out;
}

// The pass as it is defined, entry by entry over the whole text.
std::string ApplyLiterally(std::string_view text, const std::vector<ReplacementView>& entries,
                           Stepping mode) {
  std::string result(text);
  std::unordered_set<std::string> applied;
  for (const ReplacementView& entry : entries) {
    // An empty raw is skipped, and so is a raw already applied ignoring case, so the first entry
    // for a text wins.
    if (entry.raw.empty() || !applied.insert(AsciiLower(entry.raw)).second) continue;
    // Each entry searches the previous result, so earlier replacements can match later entries.
    result = ReplaceWhole(result, entry.raw, entry.local, mode);
  }
  return result;
}

}  // namespace

std::vector<ReplacementView> ViewsOf(const std::vector<Replacement>& entries) {
  std::vector<ReplacementView> views;
  views.reserve(entries.size());
  for (const Replacement& entry : entries) views.push_back({entry.raw, entry.local});
  return views;
}

std::string ApplyReplacements(std::string_view text, const std::vector<Replacement>& entries,
                              Stepping mode, WalkStats* stats) {
  return ApplyReplacements(text, ViewsOf(entries), mode, stats);
}

std::string ApplyReplacements(std::string_view text, const std::vector<ReplacementView>& entries,
                              Stepping mode, WalkStats* stats) {
  // Empty when the walk leaves this text to the literal pass.
  auto walked = ApplyReplacementsInOneWalk(text, entries, mode);
  CountWalk(stats, OnePassIf(walked.has_value()));
  if (walked) return std::move(*walked);
  return ApplyLiterally(text, entries, mode);
}

}  // namespace zandrel
