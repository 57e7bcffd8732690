#include "run/seen_matches.h"

namespace zandrel {
void SeenMatches::Clear() {
  text_.clear();
  states_.clear();
  edges_.clear();
  states_.push_back({0, -1, -1});
  last_ = 0;
}

int32_t SeenMatches::Transition(int32_t state, unsigned char byte) const {
  for (int32_t e = states_[state].firstEdge; e != -1; e = edges_[e].next)
    if (edges_[e].byte == byte) return edges_[e].target;
  return -1;
}

void SeenMatches::SetTransition(int32_t state, unsigned char byte, int32_t target) {
  for (int32_t e = states_[state].firstEdge; e != -1; e = edges_[e].next) {
    if (edges_[e].byte == byte) {
      edges_[e].target = target;
      return;
    }
  }
  edges_.push_back({byte, target, states_[state].firstEdge});
  states_[state].firstEdge = static_cast<int32_t>(edges_.size() - 1);
}

// One step of the online suffix-automaton construction.
void SeenMatches::Extend(unsigned char byte) {
  const int32_t cur = static_cast<int32_t>(states_.size());
  states_.push_back({states_[last_].len + 1, 0, -1});
  int32_t p = last_;
  while (p != -1 && Transition(p, byte) == -1) {
    SetTransition(p, byte, cur);
    p = states_[p].link;
  }
  if (p != -1) {
    const int32_t q = Transition(p, byte);
    if (states_[p].len + 1 == states_[q].len) {
      states_[cur].link = q;
    } else {
      const int32_t clone = static_cast<int32_t>(states_.size());
      states_.push_back({states_[p].len + 1, states_[q].link, -1});
      for (int32_t e = states_[q].firstEdge; e != -1; e = edges_[e].next)
        SetTransition(clone, edges_[e].byte, edges_[e].target);
      while (p != -1 && Transition(p, byte) == q) {
        SetTransition(p, byte, clone);
        p = states_[p].link;
      }
      states_[q].link = clone;
      states_[cur].link = clone;
    }
  }
  last_ = cur;
}

bool SeenMatches::Contains(std::string_view match) const {
  if (match.empty()) return !text_.empty();
  int32_t state = 0;
  for (unsigned char c : match) {
    state = Transition(state, AsciiFold(c));
    if (state == -1) return false;
  }
  // The automaton finds the match at any byte; in a GBK text it must also start on a character.
  if (mode_ == Stepping::Gbk) return FindText(text_, match, 1, true, mode_) != -1;
  return true;
}

void SeenMatches::Append(std::string_view match) {
  text_.append(match);
  for (unsigned char c : match) Extend(AsciiFold(c));
}

}  // namespace zandrel
