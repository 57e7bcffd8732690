/*
 * Checks DetectCharset, which reads the meta tags of a page and answers only GBK or UTF-8. A table
 * of named cases pins the edge cases. A random test builds texts from tag fragments and requires
 * DetectCharset to agree with LiteralDetectCharset, a step-by-step reading built from the text/cut
 * helpers with byte stepping. A page of about two megabytes checks that a late declaration is
 * still found. SteppingFor is checked to follow the declared charset.
 */
#include "encoding/charset.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "text/cut.h"

namespace zandrel {
namespace {

// One table row: `name` becomes the test's instance name and printed label, `text` is the page
// given to DetectCharset, and `expected` is one of the two charset answers.
struct CharsetCase {
  const char* name;
  std::string text;
  const char* expected;
};

// Makes gtest print only the case name for a failing parameter, not the whole page text.
void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class DetectCharsetTest : public testing::TestWithParam<CharsetCase> {};

TEST_P(DetectCharsetTest, Answers) {
  EXPECT_EQ(DetectCharset(GetParam().text), GetParam().expected) << GetParam().text;
}

// Only the values "gbk" and "gb2312", in any case, give GBK. Other names such as gb18030 or big5
// give UTF-8, as do no declaration and empty text. A tab or line break after "meta" does not match
// "<meta " with its space.
const std::vector<CharsetCase> kCharsetCases = {
    {"Html5Utf8", R"(<meta charset="utf-8">)", kCharsetUtf8},
    {"Html5GbkUpperCaseSelfClosing", R"(<meta charset="GBK"/>)", kCharsetGbk},
    {"HttpEquivUnquotedGb2312",
     R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=GB2312">)", kCharsetGbk},
    {"SingleQuotes", R"(<meta http-equiv=Content-Type content='text/html; charset=gbk'>)",
     kCharsetGbk},
    {"UnquotedValue", "<meta charset=gbk>", kCharsetGbk},
    {"SpacesAroundEquals", R"(<meta charset = "gbk" >)", kCharsetGbk},
    // The quoting rewrite turns it into <meta"charset"="gbk">: no quote after "charset=".
    {"SpaceBeforeUnquotedValue", "<meta charset =gbk>", kCharsetUtf8},
    {"NoMeta", "<html><head><title>x</title></head></html>", kCharsetUtf8},
    {"Empty", "", kCharsetUtf8},
    {"MetaWithoutCharset", R"(<meta name="keywords" content="gbk"><meta name=x>)", kCharsetUtf8},
    {"Gb18030", R"(<meta charset="gb18030">)", kCharsetUtf8},
    {"Big5", R"(<meta charset="big5">)", kCharsetUtf8},
    {"Gb2312Variant", R"(<meta charset="GB_2312-80">)", kCharsetUtf8},
    {"FirstDeclarationWinsGbk", R"(<meta charset="gbk"><meta charset="utf-8">)", kCharsetGbk},
    {"FirstDeclarationWinsUtf8", R"(<meta charset="utf-8"><meta charset="gbk">)", kCharsetUtf8},
    {"TabAfterMeta", "<meta\tcharset=\"gbk\">", kCharsetUtf8},
    {"LineBreakAfterMeta", "<meta\r\ncharset=\"gbk\">", kCharsetUtf8},
    {"MetaNeverClosed", R"(<meta charset="gbk")", kCharsetUtf8},
    {"TagsBeforeUnclosedMetaCount", R"(<meta charset="gbk"><meta name="x)", kCharsetGbk},
    {"UnclosedMetaEndsTheScan", R"(<meta name="x <meta charset="gbk")", kCharsetUtf8},
    // A first declaration that yields no quoted value leaves the decision to a later one.
    {"LaterQuotedValueAfterUnreadable", R"(<meta charset =gbk><meta charset="gbk">)", kCharsetGbk},
    // Without any quoted value the text is cut from the eighth byte of the joined tags.
    {"NoQuotedValueAnywhere", "<meta  gbk charset>", kCharsetGbk},
    {"EmptyQuotedValue", R"(<meta charset="">)", kCharsetUtf8},
    {"QuotedValueWithoutClosingQuote", R"(<meta charset="gbk><meta charset="gbk">)", kCharsetUtf8},
    // Removing <meta name=x> joins "<me" and "ta ..." into a new tag.
    {"RemovalJoinsNewTag", R"(<me<meta name=x>ta charset="gbk">)", kCharsetGbk},
    // The copy of <meta name=a> inside the second tag goes, and that tag reaches on to the
    // next ">".
    {"CopyRemovedInsideLaterTag", R"(<meta name=a><meta x <meta name=a> charset="gbk">)",
     kCharsetGbk},
    {"CopiesMatchIgnoringCase", R"(<meta name=a><p><META NAME=A charset="gbk">)", kCharsetGbk},
    {"ReadsUpToFirstZeroByte", std::string("<p>") + '\0' + R"(<meta charset="gbk">)", kCharsetUtf8},
};

INSTANTIATE_TEST_SUITE_P(Cases, DetectCharsetTest, testing::ValuesIn(kCharsetCases),
                         [](const auto& info) { return info.param.name; });

// The detection read literally: every tag taken from a working copy that loses each tag with all
// its copies, the charset tags quoted and joined, the value cut from the joined text.
std::string LiteralDetectCharset(const std::string& text) {
  const Stepping b = Stepping::Byte;
  std::string work = text;
  std::string acc;
  // Keeps taking tags while any "<meta " remains in the working copy, ignoring case.
  while (FindText(work, "<meta ", 1, CaseSensitivity::Ignore, b) != -1) {
    // The tag runs from "<meta " to the next ">", both kept.
    std::string tag =
        TextBetween(work, "<meta ", ">", Delimiters::Keep, CaseSensitivity::Ignore, b);
    // Every copy of the tag is removed, ignoring case. This can join the text on either side into
    // a new tag, as in RemovalJoinsNewTag.
    std::string rest = ReplaceText(work, tag, "", kAll, CaseSensitivity::Ignore, b);
    // When nothing was removed, for example because the tag never closes, the scan ends; tags
    // after it are not read.
    if (rest == work) break;
    work = rest;
    // A tag without "charset" is dropped without adding anything.
    if (FindText(tag, "charset", 1, CaseSensitivity::Ignore, b) == -1) continue;
    tag = ReplaceText(tag, "'", "\"", kAll, CaseSensitivity::Ignore, b);
    std::string s = RemoveSpaces(tag, b);
    // Takes nine characters from where "charset=" starts in the spaceless tag: the eight of
    // "charset=" and the one after it, which must be a quote.
    std::string w = TextMid(s, FindText(s, "charset=", 1, CaseSensitivity::Ignore, b), 9);
    if (FindText(w, "\"", 1, CaseSensitivity::Match, b) == -1) {
      // The unquoted value is rewritten in three steps. For example, <meta charset=gbk> becomes
      // <meta charset="gbk>, then <meta"charset="gbk> once spaces turn into quotes, then
      // <meta"charset="gbk"> with the quote added before ">".
      tag = ReplaceText(tag, "=", "=\"", kAll, CaseSensitivity::Ignore, b);
      tag = ReplaceText(tag, " ", "\"", kAll, CaseSensitivity::Ignore, b);
      tag = ReplaceText(tag, ">", "\">", kAll, CaseSensitivity::Ignore, b);
    }
    acc += tag;
  }
  // Spaces go from the joined tags. The value is whatever lies between the first charset=" and the
  // next quote, lowercased.
  acc = RemoveSpaces(acc, b);
  std::string v = AsciiLower(
      TextBetween(acc, "charset=\"", "\"", Delimiters::Drop, CaseSensitivity::Ignore, b));
  return (v == "gb2312" || v == "gbk") ? kCharsetGbk : kCharsetUtf8;
}

TEST(DetectCharsetRandomTest, AgreesWithTheLiteralReading) {
  // Mixed-case tag starts and the split "<me" and "ta " pieces let removals form new tags, as the
  // table cases do.
  const std::vector<std::string> pieces = {
      "<meta ", "<META ",  "<me",      "ta ", "<",      ">",     " ", "=",     "\"",
      "'",      "charset", "CharSet=", "gbk", "GB2312", "utf-8", "x", "\u3000"};
  // A fixed seed makes every run draw the same 20000 texts.
  std::mt19937 random(20130317);
  int gbkAnswers = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Each text has between 0 and 24 pieces, so empty text is among the draws.
    const int count = std::uniform_int_distribution<int>(0, 24)(random);
    for (int i = 0; i < count; ++i) {
      text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    }
    const std::string expected = LiteralDetectCharset(text);
    // ASSERT stops at the first disagreement and prints the text that caused it.
    ASSERT_EQ(DetectCharset(text), expected) << text;
    if (expected == kCharsetGbk) ++gbkAnswers;
  }
  EXPECT_GT(gbkAnswers, 0);  // the pieces do reach both answers
}

TEST(DetectCharsetLargePageTest, ManyDistinctTagsBeforeTheDeclaration) {
  std::string page = "<html><head>";
  // Adds distinct meta tags without charset until the page reaches two million bytes. Each
  // distinct tag means a separate removal pass in the literal reading.
  for (int i = 0; page.size() < 2'000'000; ++i) {
    page += "<meta itemprop=\"p" + std::to_string(i) + "\" content=\"v\">\n<span>text</span>\n";
  }
  EXPECT_EQ(DetectCharset(page), kCharsetUtf8);
  // The only declaration comes last, after all the other tags, and must still decide the answer.
  page += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">";
  EXPECT_EQ(DetectCharset(page), kCharsetGbk);
}

// A GBK declaration gives Gbk stepping; a UTF-8 declaration or none gives Byte.
TEST(SteppingForTest, FollowsTheDeclaredCharset) {
  EXPECT_EQ(SteppingFor(R"(<meta charset="gb2312">)"), Stepping::Gbk);
  EXPECT_EQ(SteppingFor(R"(<meta charset="utf-8">)"), Stepping::Byte);
  EXPECT_EQ(SteppingFor("no declaration"), Stepping::Byte);
}

}  // namespace
}  // namespace zandrel
