#include "rewrite/replacement_walk.h"

#include <gtest/gtest.h>

#include <random>

#include "rewrite/replacement_pass_reference.h"

namespace zandrel {
namespace {

using testing::ApplyReplacementsLiterally;

using Entries = std::vector<Replacement>;

std::string Describe(const std::string& text, const Entries& entries) {
  std::string out = "text [" + text + "] entries";
  for (const Replacement& entry : entries) out += " [" + entry.raw + "]->[" + entry.local + "]";
  return out;
}

// The walk must give the literal result whenever it answers; ApplyReplacements always must.
void ExpectSame(const std::string& text, const Entries& entries, Stepping mode) {
  const std::string literal = ApplyReplacementsLiterally(text, entries, mode);
  if (auto walked = ApplyReplacementsInOneWalk(text, entries, mode)) {
    EXPECT_EQ(*walked, literal) << Describe(text, entries);
  }
  EXPECT_EQ(ApplyReplacements(text, entries, mode), literal) << Describe(text, entries);
}

TEST(ApplyReplacementsInOneWalk, TakesAnOrdinaryPage) {
  const std::string page =
      "<link href=\"a.css?v=2\"><script src=\"js/m.js\"></script>\n"
      "<img src=\"pic/a.gif\"><img src=\"a.gif\"><td background=\"a.gif\">\n"
      "<div style=\"background:url(bg.png)\">banana.gif</div>";
  const Entries entries = {{"a.css", "css/a.css"},        {"js/m.js", "js/m.js"},
                           {"pic/a.gif", "images/a.gif"}, {"a.gif", "images/a.gif"},
                           {"a.gif", "images/a.gif"},     {"bg.png", "images/bg.png"}};
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk}) {
    const auto walked = ApplyReplacementsInOneWalk(page, entries, mode);
    ASSERT_TRUE(walked.has_value());
    EXPECT_EQ(*walked, ApplyReplacementsLiterally(page, entries, mode));
  }
}

// Replacements that take part in a later occurrence, or shift the character starts after them.
TEST(ApplyReplacementsInOneWalk, AgreesWhereReplacementsMakeOccurrences) {
  const struct {
    const char* text;
    Entries entries;
  } cases[] = {
      {"x a y", {{"a", "p q"}, {"q", "r"}}},
      {"x a y", {{"a", "p q"}, {"p", "r"}}},
      {"\"a.php=1\"", {{"a.php", "other/a.php?id"}, {"id=1", "z"}}},
      {"a?b", {{"a", "c"}, {"c?b", "d"}}},
      {"a?b", {{"b", "c"}, {"a?c", "d"}}},
      {"a b c", {{"b", "x"}, {"a x c", "y"}}},
      {"a b c", {{"a", "x"}, {"c", "y"}, {"x b y", "z"}}},
      {"a b c", {{"c", "y"}, {"x b y", "z"}, {"a", "x"}}},
      {"a?b", {{"a", "?"}, {"??b", "d"}}},
      {"a b", {{"a", ""}, {" b", "d"}}},
      {"a\xB0z b", {{"a", "q\xB0"}, {"b", "c"}}},
      {"a\xB0 b", {{"a\xB0", "q"}, {"b", "c"}}},
      {"\"a\"\"a\"", {{"\"a\"", "x"}, {"x", "y"}}},
  };
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk})
    for (const auto& c : cases) ExpectSame(c.text, c.entries, mode);
}

// Random texts and entries over a few bytes that continue a path and a few that do not, where
// whole occurrences, touching regions and occurrences made by replacements are frequent.
TEST(ApplyReplacementsInOneWalk, AgreesWithTheLiteralPassOnRandomTexts) {
  const std::string alphabet = "abA/.?=\"' \xB0";
  const std::string pathBytes = "abA/.";
  std::mt19937 random(11);
  auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
  auto randomText = [&](size_t maxLength) {
    std::string text;
    const size_t length = random() % (maxLength + 1);
    for (size_t i = 0; i < length; ++i) text.push_back(pick(alphabet));
    return text;
  };
  int walked = 0;
  int rounds = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = randomText(28);
    Entries entries;
    const int count = 1 + random() % 5;
    for (int e = 0; e < count; ++e) {
      Replacement entry;
      if (!text.empty() && random() % 3 != 0) {
        const size_t begin = random() % text.size();
        entry.raw = text.substr(begin, 1 + random() % 4);
      } else {
        entry.raw = randomText(3);
      }
      // Mostly locals as local paths are: path bytes at both ends.
      entry.local = randomText(5);
      if (random() % 4 != 0) entry.local = pick(pathBytes) + entry.local + pick(pathBytes);
      entries.push_back(entry);
    }
    for (Stepping mode : {Stepping::Byte, Stepping::Gbk}) {
      ExpectSame(text, entries, mode);
      walked += ApplyReplacementsInOneWalk(text, entries, mode).has_value();
      ++rounds;
    }
  }
  // Most texts must take the walk, or this test compares the literal pass with itself.
  EXPECT_GT(walked, rounds / 2);
}

}  // namespace
}  // namespace zandrel
