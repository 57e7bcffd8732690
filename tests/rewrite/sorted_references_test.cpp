// SortedReferences: which texts it keeps, and every kept text that begins at a position.
#include "rewrite/sorted_references.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zandrel {
namespace {

using Matches = std::vector<std::pair<std::string, size_t>>;  // kept text, length

Matches MatchesAt(const SortedReferences& references, std::string_view text, size_t start) {
  Matches found;
  references.MatchesAt(text, start, [&](uint32_t id, size_t length) {
    found.emplace_back(std::string(references.Text(id)), length);
  });
  return found;
}

// A text, a place in it, and every kept text that begins there.
struct MatchCase {
  std::string text;
  size_t start;
  Matches expected;
};

void ExpectMatches(const std::vector<std::string_view>& texts,
                   const std::vector<MatchCase>& cases) {
  const SortedReferences references(texts);
  for (const MatchCase& c : cases)
    EXPECT_EQ(MatchesAt(references, c.text, c.start), c.expected) << c.text << " @" << c.start;
}

TEST(SortedReferences, KeepsTheFirstOfEqualTextsIgnoringCase) {
  const std::vector<std::string_view> texts = {"b.gif", "", "A.gif", "a.GIF", "a.gif2", "B.GIF"};
  const SortedReferences references(texts);
  EXPECT_EQ(references.Kept(), (std::vector<uint32_t>{0, 2, 4}));
  EXPECT_EQ(references.Text(1), "A.gif");
}

TEST(SortedReferences, FindsEveryTextThatBeginsThere) {
  const std::vector<std::string_view> texts = {"img/a.gif", "img",           "IMG/A", "img/b.gif",
                                               "i",         "img/a.gif?v=1", "x",     "img/a.gifx"};
  ExpectMatches(
      texts,
      {
          {"<img src=\"Img/a.GIF?v=1\">",
           10,
           {{"i", 1}, {"img", 3}, {"IMG/A", 5}, {"img/a.gif", 9}, {"img/a.gif?v=1", 13}}},
          {"img/b.gi", 0, {{"i", 1}, {"img", 3}}},  // the text ends inside the longest candidate
          {"img/c.gif", 0, {{"i", 1}, {"img", 3}}},
          {"x", 0, {{"x", 1}}},
          {"ximg", 1, {{"i", 1}, {"img", 3}}},
          {"zzz", 0, {}},
          {"img", 3, {}},  // past the end
      });
}

// Without texts of one byte, a place is looked at further only when its first two bytes (in
// either case) begin a text.
TEST(SortedReferences, FirstTwoBytesDecideWithoutOneByteTexts) {
  const std::vector<std::string_view> texts = {"ab/c.gif", "Xy.png", "a\xC3\xA9.gif"};
  ExpectMatches(texts, {
                           {"AB/C.GIF", 0, {{"ab/c.gif", 8}}},
                           {"url(xY.png)", 4, {{"Xy.png", 6}}},
                           {"a\xC3\xA9.gif", 0, {{"a\xC3\xA9.gif", 7}}},
                           {"ac/c.gif", 0, {}},
                           {"aB", 0, {}},  // the text ends inside every candidate
                           {"a", 0, {}},   // one byte left, no text of one byte
                           {"xa", 0, {}},
                       });
}

TEST(SortedReferences, NothingKeptFindsNothing) {
  const SortedReferences references(std::vector<std::string_view>{"", ""});
  EXPECT_TRUE(references.Kept().empty());
  EXPECT_TRUE(MatchesAt(references, "anything", 0).empty());
}

}  // namespace
}  // namespace zandrel
