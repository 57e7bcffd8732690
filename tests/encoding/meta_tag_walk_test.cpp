/*
 * Checks that WalkMetaTags takes the same tags as the literal reference loop. Fixed cases are
 * checked against both walks. Then 30000 random texts, built from pieces that form or split
 * openings, must give equal results. A last test shows that a visitor returning true ends the
 * walk.
 */
#include "encoding/meta_tag_walk.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "encoding/meta_tag_loop_reference.h"

namespace zandrel {
namespace {

using Tags = std::vector<std::string>;

// The visitor returns false, so the walk goes on to the end and every tag is collected.
Tags Indexed(const std::string& text) {
  Tags tags;
  WalkMetaTags(text, [&tags](const std::string& tag) {
    tags.push_back(tag);
    return false;
  });
  return tags;
}

Tags Literal(const std::string& text) { return testing::MetaTagsLiterally(text); }

struct WalkCase {
  const char* name;
  std::string text;
  Tags expected;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class MetaTagWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(MetaTagWalkTest, BothWalksTakeTheseTags) {
  EXPECT_EQ(Literal(GetParam().text), GetParam().expected);
  EXPECT_EQ(Indexed(GetParam().text), GetParam().expected);
}

// Removing a tag can create new ones. In "<me<meta x>ta y>", deleting "<meta x>" joins "<me" and
// "ta y>" into "<meta y>". In the last case, deleting both copies of "<meta x>" rebuilds "<meta
// y>", so that tag is taken a second time. Copies in other letter case, such as "<META A>", go
// together with the first.
const std::vector<WalkCase> kWalkCases = {
    {"None", "<p>no tags</p>", {}},
    {"InOrderSpelledWithLowerCaseOpening", "<META a><meta b>", {"<meta a>", "<meta b>"}},
    {"CopiesGoWithTheFirst", "<meta a><meta b><META A><meta b>", {"<meta a>", "<meta b>"}},
    {"UnclosedEndsTheWalk", "<meta a><meta b <meta a>", {"<meta a>"}},
    {"UnclosedAtTheStart", "<meta a", {}},
    {"NestedTagTakenWhole", "<meta a <meta b>", {"<meta a <meta b>"}},
    {"RemovalInsideLaterTag", "<meta b><meta a <meta b> c>", {"<meta b>", "<meta a  c>"}},
    {"RemovalJoinsNewOpening", "<me<meta x>ta y>", {"<meta x>", "<meta y>"}},
    {"RemovalJoinsAcrossAdjacentCopies",
     "<meta x><m<meta x><meta x>eta y>",
     {"<meta x>", "<meta y>"}},
    {"JoinedTextMatchesAnEarlierTagAgain",
     "<meta y><meta x><meta <meta x>y>",
     {"<meta y>", "<meta x>", "<meta y>"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MetaTagWalkTest, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return info.param.name; });

TEST(MetaTagWalkRandomTest, IndexedWalkTakesTheLiteralTags) {
  const std::vector<std::string> pieces = {"<meta ", "<META ", "<MeTa ", "<me", "<m",
                                           "eta ",   "ta ",    "a ",     "<",   ">",
                                           " ",      "a",      "b",      "x>",  "\xE4\xB8\xAD"};
  // The fixed seed makes every run draw the same texts. ASSERT stops at the first mismatch and
  // prints the text that caused it.
  std::mt19937 random(17);
  for (int round = 0; round < 30000; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 30)(random);
    for (int i = 0; i < count; ++i) {
      text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    }
    ASSERT_EQ(Indexed(text), Literal(text)) << text;
  }
}

// Returning true after the second tag stops the walk before the third.
TEST(MetaTagWalkTest, VisitorEndsTheWalk) {
  Tags tags;
  WalkMetaTags("<meta a><meta b><meta c>", [&tags](const std::string& tag) {
    tags.push_back(tag);
    return tags.size() == 2;
  });
  EXPECT_EQ(tags, (Tags{"<meta a>", "<meta b>"}));
}

}  // namespace
}  // namespace zandrel
