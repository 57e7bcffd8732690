// SeenMatches: every match text recorded by a scanner in a run, concatenated without separator.
// A scanner skips a match that the concatenation already contains (ignoring case, as a substring,
// also across the seams between two recorded texts). Lookups are answered by a suffix automaton
// over the lower-cased text, so a test costs the length of the match, not of the whole text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace zandrel {

class SeenMatches {
 public:
  explicit SeenMatches(Stepping mode = Stepping::Byte) : mode_(mode) { Clear(); }

  void Clear();
  void SetStepping(Stepping mode) { mode_ = mode; }
  bool Contains(std::string_view match) const;
  void Append(std::string_view match);
  const std::string& Text() const { return text_; }

 private:
  struct State {
    int32_t len;
    int32_t link;
    int32_t firstEdge;
  };
  struct Edge {
    unsigned char byte;
    int32_t target;
    int32_t next;
  };
  int32_t Transition(int32_t state, unsigned char byte) const;
  void SetTransition(int32_t state, unsigned char byte, int32_t target);
  void Extend(unsigned char byte);

  Stepping mode_;
  std::string text_;
  std::vector<State> states_;
  std::vector<Edge> edges_;
  int32_t last_ = 0;
};

}  // namespace zandrel
