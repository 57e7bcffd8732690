/*
 * Tests TextBetween and AllTextsBetween on fixed cases in both steppings. It then checks
 * AllTextsBetween against the literal loop on random texts and on one long list of imports, where
 * the one-pass walk must answer alone.
 */
#include "text/cut.h"

#include <gtest/gtest.h>

#include <random>

#include "text/block_loop_reference.h"

namespace zandrel {
namespace {

using testing::AllTextsBetweenLiterally;

// Every fixed case runs under both steppings, so each expected value must hold for both.
constexpr Stepping kModes[] = {Stepping::Byte, Stepping::Gbk};

// keep asks for the delimiters to be left around the result; expected is the exact text returned.
struct BetweenCase {
  const char* text;
  const char* left;
  const char* right;
  bool keep;
  bool caseSensitive;
  const char* expected;
};

TEST(TextBetween, Cases) {
  // With no closing, the inner text is empty, and keep still wraps it, giving "<>". An empty left
  // reads from the start and an empty right reads to the end, but an empty right and an empty left
  // together give nothing.
  const BetweenCase cases[] = {
      {"a<b>c", "<", ">", false, false, "b"},
      {"a<b>c", "<", ">", true, false, "<b>"},
      {"<LINK x>", "<link ", ">", true, false, "<link x>"},
      {"x<b", "<", ">", false, false, ""},
      {"x<b", "<", ">", true, false, "<>"},
      {"a=b=c", "=", "=", false, false, "b"},
      {"[X]abc[/x]", "[X]", "[/X]", false, true, "abc"},
      {"abc?d", "", "?", false, false, "abc"},
      {"abc?d", "", "?", true, false, "abc?"},
      {"abc", "", "?", false, false, ""},
      {"abc", "", "", false, false, ""},
      {"", "<", ">", false, false, ""},
      {"", "<", ">", true, false, "<>"},
      {"xhref=abc", "href=", "", false, false, "abc"},
      {"xhref=abc", "href=", "", true, false, "href=abc"},
  };
  for (Stepping mode : kModes)
    for (const auto& c : cases)
      EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.keep, c.caseSensitive, mode), c.expected)
          << c.text << " " << c.left << " " << c.right;
}

// expected is the whole list that AllTextsBetween must leave in out.
struct AllCase {
  const char* text;
  const char* left;
  const char* right;
  bool keep;
  bool firstOnly;
  TextList expected;
};

TEST(AllTextsBetween, Cases) {
  // Without firstOnly, "(a)(a)(b)" lists "a" once because both copies are removed together. The
  // "@IMPORT" case shows that once an exact pair is present, the first block is taken in any
  // letter case.
  const AllCase cases[] = {
      {"a<!--1-->b<!--2-->c", "<!--", "-->", true, false, {"<!--1-->", "<!--2-->"}},
      {"(a)(a)(b)", "(", ")", false, false, {"a", "b"}},
      {"(a)(a)(b)", "(", ")", false, true, {"a", "a", "b"}},
      {"<A>x</A>", "<a>", "</a>", false, false, {}},
      {"", "(", ")", false, false, {}},
      {"<!-->x", "<!--", "-->", true, false, {}},             // closing inside the opening
      {"<!--a--><!-->", "<!--", "-->", false, false, {"a"}},  // ends, keeping what it found
      {"(a", "(", ")", false, false, {}},
      {"@IMPORT URL(a.css) @import url(b.css)",
       "@import url(",
       ")",
       false,
       false,
       {"a.css", "b.css"}},
      {"[更新内容]x[/更新内容][更新内容]x[/更新内容]",
       "[更新内容]",
       "[/更新内容]",
       false,
       false,
       {"x"}},
  };
  for (Stepping mode : kModes) {
    for (const auto& c : cases) {
      // out starts non-empty to show that AllTextsBetween clears it before filling it.
      TextList out = {"stale"};
      AllTextsBetween(c.text, c.left, c.right, c.keep, false, c.firstOnly, out, mode);
      EXPECT_EQ(out, c.expected) << c.text;
    }
  }
}

// The one-pass loop against the literal one, with delimiters in mixed letter case: the loop goes
// on only while an exactly spelled pair is left, but takes and removes blocks ignoring case.
TEST(AllTextsBetween, AgreesWithTheLiteralLoop) {
  const char* const delimiters[][2] = {
      {"@import url(", ")"}, {"<A ", ">"}, {"{", "}"}, {"aB", "C"}, {"<!-", "->"}};
  std::mt19937 random(5);
  for (const auto& [left, right] : delimiters) {
    // The alphabet adds both spellings of the letters and the uppercase import prefix, so random
    // texts often hold both exact and case-blind pairs.
    const std::string alphabet = std::string(left) + right + "AaBbCcx\xB0@IMPORT URL(";
    for (int round = 0; round < 3000; ++round) {
      std::string text;
      // Lengths run from 0 to 39, so the empty text is among them.
      const int length = random() % 40;
      for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
      for (Stepping mode : kModes) {
        for (bool keep : {false, true}) {
          TextList walked, literal;
          AllTextsBetween(text, left, right, keep, false, false, walked, mode);
          AllTextsBetweenLiterally(text, left, right, keep, false, false, literal, mode);
          EXPECT_EQ(walked, literal) << text;
        }
      }
    }
  }
  // Many imports, in both spellings, in one pass.
  std::string text;
  // One import in three is spelled in capitals, and i % 700 repeats names, so many identical
  // blocks are removed together in both spellings.
  for (int i = 0; i < 2000; ++i)
    text += (i % 3 ? "@import url(a" : "@IMPORT URL(b") + std::to_string(i % 700) + ".css);\n";
  TextList walked, literal;
  WalkStats stats;
  AllTextsBetween(text, "@import url(", ")", false, false, false, walked, Stepping::Byte, &stats);
  AllTextsBetweenLiterally(text, "@import url(", ")", false, false, false, literal, Stepping::Byte);
  EXPECT_EQ(walked, literal);
  // A single fast pass is counted for the whole text.
  EXPECT_EQ(stats.fast, 1);
}

}  // namespace
}  // namespace zandrel
