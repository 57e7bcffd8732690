// The replacement pass that every rewriting step runs: each raw reference, in order, replaced by
// its local reference wherever it stands in the text as a whole (the bytes on both sides cannot
// continue a path). A raw reference that an earlier entry of the pass already applied (the same
// text, ignoring case) is skipped, so nothing is rewritten twice.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "text/walk_stats.h"

namespace zandrel {

struct Replacement {
  std::string raw;
  std::string local;
};

// A replacement whose texts are kept elsewhere and outlive the pass: the rewriting steps hand the
// pass views of the references they hold, so a page of 500,000 references keeps no second copy.
struct ReplacementView {
  std::string_view raw;
  std::string_view local;
};

std::vector<ReplacementView> ViewsOf(const std::vector<Replacement>& entries);

// The bytes that can continue a path: ASCII letters and digits and _-./\%~. A table, since the
// replacement walk asks about the bytes around every occurrence it finds.
inline constexpr std::array<bool, 256> kContinuesPath = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsAsciiAlphanumeric(static_cast<unsigned char>(c));
  for (unsigned char c : std::string_view("_-./\\%~")) table[c] = true;
  return table;
}();

// True for the bytes that can continue a path (kContinuesPath).
inline bool CanContinuePath(unsigned char byte) { return kContinuesPath[byte]; }

// Done entry by entry that is one search over the whole text per entry. ApplyReplacements finds
// every occurrence of every raw reference in one walk over the text and plays the entries over
// them (replacement_walk.h), which gives the same text as long as no replacement takes part in a
// later entry's occurrence. It runs the pass entry by entry instead, on these texts and no others:
//   - a replacement is empty, or begins or ends with a byte that cannot continue a path;
//   - in GBK stepping, a raw reference or a replacement ends inside a two-byte character;
//   - a later raw reference stands whole inside or across a replacement;
//   - a raw reference is longer than 4096 bytes, or checking the replacements would read more
//     bytes than the entry-by-entry pass.
// `stats` counts which of the two ran.
std::string ApplyReplacements(std::string_view text, const std::vector<ReplacementView>& entries,
                              Stepping mode, WalkStats* stats = nullptr);
std::string ApplyReplacements(std::string_view text, const std::vector<Replacement>& entries,
                              Stepping mode, WalkStats* stats = nullptr);

}  // namespace zandrel
