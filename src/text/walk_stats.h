// How the text walks of a scan found their results: in one pass over the text, or with the
// literal loop they fall back to on the rare texts a single pass cannot follow. Tests read it to
// make sure ordinary and real pages never need the slow loop.
#pragma once

namespace zandrel {

struct WalkStats {
  long fast = 0;     // walks that went over their text once
  long literal = 0;  // walks that took the literal loop
};

// How one walk went over its text.
enum class WalkTaken { OnePass, Literal };

inline WalkTaken OnePassIf(bool walked) { return walked ? WalkTaken::OnePass : WalkTaken::Literal; }

// Counts one walk, when there is somewhere to count it.
inline void CountWalk(WalkStats* stats, WalkTaken taken) {
  if (!stats) return;
  if (taken == WalkTaken::OnePass)
    ++stats->fast;
  else
    ++stats->literal;
}

}  // namespace zandrel
