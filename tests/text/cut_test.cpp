#include "text/cut.h"

#include <gtest/gtest.h>

#include <random>

#include "text/block_loop_reference.h"

namespace zandrel {
namespace {

using testing::AllTextsBetweenLiterally;

constexpr Stepping kModes[] = {Stepping::Byte, Stepping::Gbk};

struct BetweenCase {
  const char* text;
  const char* left;
  const char* right;
  Delimiters delimiters;
  CaseSensitivity letters;
  const char* expected;
};

TEST(TextBetween, Cases) {
  const BetweenCase cases[] = {
      {"a<b>c", "<", ">", Delimiters::Drop, CaseSensitivity::Ignore, "b"},
      {"a<b>c", "<", ">", Delimiters::Keep, CaseSensitivity::Ignore, "<b>"},
      {"<LINK x>", "<link ", ">", Delimiters::Keep, CaseSensitivity::Ignore, "<link x>"},
      {"x<b", "<", ">", Delimiters::Drop, CaseSensitivity::Ignore, ""},
      {"x<b", "<", ">", Delimiters::Keep, CaseSensitivity::Ignore, "<>"},
      {"a=b=c", "=", "=", Delimiters::Drop, CaseSensitivity::Ignore, "b"},
      {"[X]abc[/x]", "[X]", "[/X]", Delimiters::Drop, CaseSensitivity::Match, "abc"},
      {"abc?d", "", "?", Delimiters::Drop, CaseSensitivity::Ignore, "abc"},
      {"abc?d", "", "?", Delimiters::Keep, CaseSensitivity::Ignore, "abc?"},
      {"abc", "", "?", Delimiters::Drop, CaseSensitivity::Ignore, ""},
      {"abc", "", "", Delimiters::Drop, CaseSensitivity::Ignore, ""},
      {"", "<", ">", Delimiters::Drop, CaseSensitivity::Ignore, ""},
      {"", "<", ">", Delimiters::Keep, CaseSensitivity::Ignore, "<>"},
      {"xhref=abc", "href=", "", Delimiters::Drop, CaseSensitivity::Ignore, "abc"},
      {"xhref=abc", "href=", "", Delimiters::Keep, CaseSensitivity::Ignore, "href=abc"},
  };
  for (Stepping mode : kModes)
    for (const auto& c : cases)
      EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.delimiters, c.letters, mode), c.expected)
          << c.text << " " << c.left << " " << c.right;
}

struct AllCase {
  const char* text;
  const char* left;
  const char* right;
  Delimiters delimiters;
  Removal removal;
  TextList expected;
};

TEST(AllTextsBetween, Cases) {
  const AllCase cases[] = {
      {"a<!--1-->b<!--2-->c",
       "<!--",
       "-->",
       Delimiters::Keep,
       Removal::EveryCopy,
       {"<!--1-->", "<!--2-->"}},
      {"(a)(a)(b)", "(", ")", Delimiters::Drop, Removal::EveryCopy, {"a", "b"}},
      {"(a)(a)(b)", "(", ")", Delimiters::Drop, Removal::FirstCopy, {"a", "a", "b"}},
      {"<A>x</A>", "<a>", "</a>", Delimiters::Drop, Removal::EveryCopy, {}},
      {"", "(", ")", Delimiters::Drop, Removal::EveryCopy, {}},
      {"<!-->x", "<!--", "-->", Delimiters::Keep, Removal::EveryCopy, {}},  // closing inside the
                                                                            // opening
      {"<!--a--><!-->",
       "<!--",
       "-->",
       Delimiters::Drop,
       Removal::EveryCopy,
       {"a"}},  // ends, keeping what it found
      {"(a", "(", ")", Delimiters::Drop, Removal::EveryCopy, {}},
      {"@IMPORT URL(a.css) @import url(b.css)",
       "@import url(",
       ")",
       Delimiters::Drop,
       Removal::EveryCopy,
       {"a.css", "b.css"}},
      {"[更新内容]x[/更新内容][更新内容]x[/更新内容]",
       "[更新内容]",
       "[/更新内容]",
       Delimiters::Drop,
       Removal::EveryCopy,
       {"x"}},
  };
  for (Stepping mode : kModes) {
    for (const auto& c : cases) {
      TextList out = {"stale"};
      AllTextsBetween(c.text, c.left, c.right, c.delimiters, CaseSensitivity::Ignore, c.removal,
                      out, mode);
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
    const std::string alphabet = std::string(left) + right + "AaBbCcx\xB0@IMPORT URL(";
    for (int round = 0; round < 3000; ++round) {
      std::string text;
      const int length = random() % 40;
      for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
      for (Stepping mode : kModes) {
        for (Delimiters delimiters : {Delimiters::Drop, Delimiters::Keep}) {
          TextList walked, literal;
          AllTextsBetween(text, left, right, delimiters, CaseSensitivity::Ignore,
                          Removal::EveryCopy, walked, mode);
          AllTextsBetweenLiterally(text, left, right, delimiters, CaseSensitivity::Ignore,
                                   Removal::EveryCopy, literal, mode);
          EXPECT_EQ(walked, literal) << text;
        }
      }
    }
  }
  // Many imports, in both spellings, in one pass.
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += (i % 3 ? "@import url(a" : "@IMPORT URL(b") + std::to_string(i % 700) + ".css);\n";
  TextList walked, literal;
  WalkStats stats;
  AllTextsBetween(text, "@import url(", ")", Delimiters::Drop, CaseSensitivity::Ignore,
                  Removal::EveryCopy, walked, Stepping::Byte, &stats);
  AllTextsBetweenLiterally(text, "@import url(", ")", Delimiters::Drop, CaseSensitivity::Ignore,
                           Removal::EveryCopy, literal, Stepping::Byte);
  EXPECT_EQ(walked, literal);
  EXPECT_EQ(stats.fast, 1);
}

}  // namespace
}  // namespace zandrel
