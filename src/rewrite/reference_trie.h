// The raw references of a replacement pass in one tree, ignoring ASCII letter case, so every
// reference that begins at a position of a text is found in one walk from there.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zandrel {

class ReferenceTrie {
 public:
  ReferenceTrie() { rootChildren_.fill(kNone); }

  // Adds a non-empty text under `id` (>= 0). False, and nothing changes, when a text equal to it
  // ignoring case is already in the tree.
  bool Add(std::string_view text, int id);

  // Calls found(id, length) for every added text that the bytes of `text` from `start` begin
  // with (ignoring case), shortest first.
  template <typename Found>
  void MatchesAt(std::string_view text, size_t start, Found&& found) const {
    if (start >= text.size()) return;
    int32_t node = rootChildren_[Fold(text[start])];
    size_t length = 1;
    while (node != kNone) {
      if (nodes_[node].id >= 0) found(nodes_[node].id, length);
      if (start + length >= text.size()) return;
      node = Child(node, Fold(text[start + length]));
      ++length;
    }
  }

 private:
  static constexpr int32_t kNone = -1;

  struct Node {
    int32_t id = -1;  // the text that ends here, or -1
    int32_t firstChild = kNone;
    int32_t nextSibling = kNone;
    unsigned char byte = 0;
  };

  static unsigned char Fold(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + 32) : byte;
  }

  int32_t NewNode(unsigned char byte);

  int32_t Child(int32_t node, unsigned char byte) const {
    for (int32_t child = nodes_[node].firstChild; child != kNone; child = nodes_[child].nextSibling)
      if (nodes_[child].byte == byte) return child;
    return kNone;
  }

  std::array<int32_t, 256> rootChildren_;
  std::vector<Node> nodes_;
};

}  // namespace zandrel
