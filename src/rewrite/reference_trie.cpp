/*
 * Builds the case-folded tree that MatchesAt walks: a text's first byte is looked up in
 * rootChildren_, and each deeper byte is a node in its parent's list of children, with the newest
 * child placed first.
 */
#include "rewrite/reference_trie.h"

namespace zandrel {

int32_t ReferenceTrie::NewNode(unsigned char byte) {
  Node node;
  node.byte = byte;
  nodes_.push_back(node);
  return static_cast<int32_t>(nodes_.size() - 1);
}

bool ReferenceTrie::Add(std::string_view text, int id) {
  if (text.empty() || id < 0) return false;
  const unsigned char first = Fold(text[0]);
  if (rootChildren_[first] == kNone) rootChildren_[first] = NewNode(first);
  int32_t node = rootChildren_[first];
  for (size_t i = 1; i < text.size(); ++i) {
    const unsigned char byte = Fold(text[i]);
    int32_t child = Child(node, byte);
    if (child == kNone) {
      child = NewNode(byte);
      nodes_[child].nextSibling = nodes_[node].firstChild;
      nodes_[node].firstChild = child;
    }
    node = child;
  }
  // A duplicate text, ignoring case, found every node already in place, so no node was added and
  // the first id is kept.
  if (nodes_[node].id >= 0) return false;
  nodes_[node].id = id;
  return true;
}

}  // namespace zandrel
