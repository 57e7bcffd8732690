#include "rewrite/replacement_pass.h"

#include <gtest/gtest.h>

#include "rewrite/replacement_pass_reference.h"

namespace zandrel {
namespace {

using testing::ApplyReplacementsLiterally;

using Entries = std::vector<Replacement>;

struct Case {
  const char* text;
  Entries entries;
  const char* expected;
};

void ExpectCases(const std::vector<Case>& cases, Stepping mode) {
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyReplacements(c.text, c.entries, mode), c.expected) << c.text;
    EXPECT_EQ(ApplyReplacementsLiterally(c.text, c.entries, mode), c.expected) << c.text;
  }
}

TEST(ApplyReplacements, ReplacesOnlyWholeReferences) {
  const Entries gif = {{"a.gif", "images/a.gif"}};
  ExpectCases(
      {
          {"<img src=\"a.gif\">", gif, "<img src=\"images/a.gif\">"},
          {"a.gif", gif, "images/a.gif"},
          {"<IMG SRC=A.GIF>", gif, "<IMG SRC=images/a.gif>"},
          {"url(a.gif) url('a.gif')", gif, "url(images/a.gif) url('images/a.gif')"},
          // The byte before or after continues a path: another file.
          {"banana.gif a.gifx a.gif.bak x/a.gif a.gif_2 %a.gif ~a.gif", gif,
           "banana.gif a.gifx a.gif.bak x/a.gif a.gif_2 %a.gif ~a.gif"},
          {"b.gif banana.gif a.gif", gif, "b.gif banana.gif images/a.gif"},
          // A query or fragment after the reference stays behind the local one.
          {"<link href=\"a.css?v=2\">", {{"a.css", "css/a.css"}}, "<link href=\"css/a.css?v=2\">"},
          {"a.html#top", {{"a.html", "other/a.html"}}, "other/a.html#top"},
          // Occurrences side by side, each whole.
          {"\"a\"\"a\"", {{"\"a\"", "x"}}, "xx"},
          {"", gif, ""},
      },
      Stepping::Byte);
}

TEST(ApplyReplacements, AppliesEachReferenceOncePerPass) {
  ExpectCases(
      {
          // Recorded twice (src= and background=): still images/a.gif, not images/images/a.gif.
          {"<img src=a.gif><td background=a.gif>",
           {{"a.gif", "images/a.gif"}, {"a.gif", "images/a.gif"}},
           "<img src=images/a.gif><td background=images/a.gif>"},
          // The same text in another case is the same reference: the first entry's local wins.
          {"A.gif a.GIF",
           {{"A.gif", "images/A.gif"}, {"a.gif", "x/y.gif"}},
           "images/A.gif images/A.gif"},
          // A later reference inside an earlier replacement is not whole there.
          {"pic/a.gif a.gif",
           {{"pic/a.gif", "images/a.gif"}, {"a.gif", "images/a.gif"}},
           "images/a.gif images/a.gif"},
          // Replaced text is not searched again by its own entry.
          {"x y", {{"x", "x/x"}}, "x/x y"},
          // A later entry does see a whole occurrence that a replacement made.
          {"x a y", {{"a", "p q"}, {"q", "r"}}, "x p r y"},
          {"\"a.php=1\"", {{"a.php", "other/a.php?id"}, {"id=1", "z"}}, "\"other/a.php?z\""},
          {"a b", {{"", "x"}, {"b", "c"}}, "a c"},
      },
      Stepping::Byte);
}

TEST(ApplyReplacements, StartsOnlyAtCharactersInGbkText) {
  // In GBK text the byte before "a.gif" is the first half of a character, so "a" is its second
  // half; taken byte by byte, 0xB0 cannot continue a path and the reference is whole.
  const Entries gif = {{"a.gif", "images/a.gif"}};
  ExpectCases({{"\xB0"
                "a.gif \xB0\xB0 a.gif",
                gif,
                "\xB0"
                "a.gif \xB0\xB0 images/a.gif"}},
              Stepping::Gbk);
  ExpectCases({{"\xB0"
                "a.gif",
                gif,
                "\xB0"
                "images/a.gif"}},
              Stepping::Byte);
  // A GBK file name is replaced as a whole.
  ExpectCases({{"src=\"\xCD\xBC.gif\"",
                {{"\xCD\xBC.gif", "images/\xCD\xBC.gif"}},
                "src=\"images/\xCD\xBC.gif\""}},
              Stepping::Gbk);
}

}  // namespace
}  // namespace zandrel
