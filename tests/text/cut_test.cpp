#include "text/cut.h"

#include <gtest/gtest.h>

namespace zandrel {
namespace {

constexpr Stepping kModes[] = {Stepping::Byte, Stepping::Gbk};

struct BetweenCase {
  const char* text;
  const char* left;
  const char* right;
  bool keep;
  bool caseSensitive;
  const char* expected;
};

TEST(TextBetween, Cases) {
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

struct AllCase {
  const char* text;
  const char* left;
  const char* right;
  bool keep;
  bool firstOnly;
  TextList expected;
};

TEST(AllTextsBetween, Cases) {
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
      TextList out = {"stale"};
      AllTextsBetween(c.text, c.left, c.right, c.keep, false, c.firstOnly, out, mode);
      EXPECT_EQ(out, c.expected) << c.text;
    }
  }
}

}  // namespace
}  // namespace zandrel
