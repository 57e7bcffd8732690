#include "rewrite/text_steps.h"

#include <gtest/gtest.h>

#include <random>

namespace zandrel {
namespace {

struct Case {
  const char* text;
  const char* expected;
};

TEST(NormalizeLineEnds, GivesEveryLfOneCr) {
  const Case cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"a\r\nb", "a\r\nb"},        // already CR LF
      {"a\rb\r", "a\rb\r"},        // a lone CR stays
      {"a\r\r\nb", "a\r\r\nb"},    // kept as it came, not made
      {"a\n\r\nb", "a\r\n\r\nb"},  // mixed
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeLineEnds(c.text), c.expected) << c.text;
}

// The pipeline normalises a script and the rewriting normalises it again: no CR CR LF either way.
TEST(NormalizeLineEnds, NeverMakesCrCrLfAndHoldsWhenRepeated) {
  std::mt19937 random(3);
  const std::string alphabet = "\r\na";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = random() % 12; i > 0; --i) text.push_back(alphabet[random() % 3]);
    const std::string once = NormalizeLineEnds(text);
    EXPECT_EQ(NormalizeLineEnds(once), once);
    if (text.find("\r\r\n") == std::string::npos) {
      EXPECT_EQ(once.find("\r\r\n"), std::string::npos) << text;
    }
  }
}

// The collapse as the replace-all loop states it: while CR LF CR LF is in the text, replace every
// one by CR LF.
std::string CollapseByReplacing(std::string text) {
  while (text.find("\r\n\r\n") != std::string::npos)
    text = ReplaceText(text, "\r\n\r\n", "\r\n", kAll, CaseSensitivity::Match, Stepping::Byte);
  return text;
}

TEST(CollapseBlankLines, RemovesEmptyLines) {
  const Case cases[] = {
      {"a\r\n\r\nb", "a\r\nb"},
      {"a\r\n\r\n\r\n\r\n\r\nb\r\n\r\n", "a\r\nb\r\n"},
      {"\r\n\r\na", "\r\na"},
      {"a\r\r\n\r\nb", "a\r\r\nb"},      // only CR LF pairs count
      {"a\r\n\r\r\nb", "a\r\n\r\r\nb"},  // CR CR LF stays
      {"a\n\nb", "a\n\nb"},              // bare LF is not a line end here
  };
  for (const Case& c : cases) EXPECT_EQ(CollapseBlankLines(c.text), c.expected) << c.text;

  std::mt19937 random(5);
  const std::string alphabet = "\r\n\r\nx";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int i = random() % 14; i > 0; --i) text.push_back(alphabet[random() % 5]);
    EXPECT_EQ(CollapseBlankLines(text), CollapseByReplacing(text)) << text;
  }
}

// Pages that came with LF and with CR LF line ends both lose their empty lines.
TEST(CollapseBlankLines, WorksAfterNormalisingLfAndCrLfPages) {
  EXPECT_EQ(CollapseBlankLines(NormalizeLineEnds("a\n\n\nb\n")), "a\r\nb\r\n");
  EXPECT_EQ(CollapseBlankLines(NormalizeLineEnds("a\r\n\r\n\r\nb\r\n")), "a\r\nb\r\n");
}

// Preformatted text keeps its lines; everything around it is collapsed as before.
TEST(CollapsePageBlankLines, KeepsPreAndTextareaContent) {
  const Case cases[] = {
      {"a\r\n\r\n<pre>x\r\n\r\ny</pre>\r\n\r\nb", "a\r\n<pre>x\r\n\r\ny</pre>\r\nb"},
      {"<PRE class=\"c\">\r\n\r\n</PRE>", "<PRE class=\"c\">\r\n\r\n</PRE>"},
      {"<pre\r\nid=x>1\r\n\r\n2</pre>", "<pre\r\nid=x>1\r\n\r\n2</pre>"},
      {"<textarea name=t>\r\n\r\nkeep</textarea>\r\n\r\n<pre>\r\n\r\n</pre>",
       "<textarea name=t>\r\n\r\nkeep</textarea>\r\n<pre>\r\n\r\n</pre>"},
      // Not a pre element: <prefix>, <preview>.
      {"<prefix>\r\n\r\n</prefix><preview>\r\n\r\n", "<prefix>\r\n</prefix><preview>\r\n"},
      // A pre inside a textarea is text; the textarea ends at its own closing tag.
      {"<textarea><pre>\r\n\r\n</textarea>\r\n\r\n</pre>",
       "<textarea><pre>\r\n\r\n</textarea>\r\n</pre>"},
      // Never closed: its lines are kept to the end.
      {"a\r\n\r\n<pre>\r\n\r\nb\r\n\r\n", "a\r\n<pre>\r\n\r\nb\r\n\r\n"},
      {"<pre", "<pre"},
      {"x\r\n\r\n<pre", "x\r\n<pre"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollapsePageBlankLines(c.text, Stepping::Byte), c.expected) << c.text;
    EXPECT_EQ(CollapsePageBlankLines(c.text, Stepping::Gbk), c.expected) << c.text;
  }
  // A page without those elements is collapsed exactly as before.
  std::mt19937 random(9);
  const std::string alphabet = "\r\n\r\nx<p";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = random() % 16; i > 0; --i) text.push_back(alphabet[random() % alphabet.size()]);
    EXPECT_EQ(CollapsePageBlankLines(text, Stepping::Byte), CollapseBlankLines(text)) << text;
  }
}

TEST(RemoveIntegrityAttributes, RemovesThemFromLinkAndScriptTags) {
  const Case cases[] = {
      {"<script src=\"js/a.js\" integrity=\"sha384-x\" crossorigin=\"anonymous\"></script>",
       "<script src=\"js/a.js\"></script>"},
      {"<link rel=stylesheet href=css/a.css integrity='sha256-y' crossorigin>",
       "<link rel=stylesheet href=css/a.css>"},
      {"<LINK HREF=a.css INTEGRITY=sha256-z CROSSORIGIN=use-credentials>", "<LINK HREF=a.css>"},
      {"<script\tsrc=a.js\n\tintegrity=\"x\"\r\n crossorigin></script>",
       "<script\tsrc=a.js></script>"},
      {"<link crossorigin href=a.css/>", "<link href=a.css/>"},
      {"<script integrity = \"x\" src=a.js>", "<script src=a.js>"},
      // An unquoted value ends at any space.
      {"<script integrity=sha\tsrc=a.js>", "<script\tsrc=a.js>"},
      // Each tag runs to its own ">".
      {"<link integrity=a><link href=b integrity=c>", "<link><link href=b>"},
  };
  for (const Case& c : cases)
    for (Stepping mode : {Stepping::Byte, Stepping::Gbk})
      EXPECT_EQ(RemoveIntegrityAttributes(c.text, mode), c.expected) << c.text;
}

TEST(RemoveIntegrityAttributes, LeavesOtherTagsAndNames) {
  const char* const texts[] = {
      "<img src=a.gif integrity=\"x\" crossorigin>",
      "<linker integrity=x>",
      "<scripts integrity=x>",
      "<link integrity-x=\"y\" crossoriginal=z data-integrity=w>",
      "<link>integrity=x",
      // Quoted values that merely mention the names.
      "<link title=\"integrity=x\" href=a.css>",
      "<script src=\"a.js\" data-note='needs crossorigin here'></script>",
      "text integrity=\"x\" crossorigin",
  };
  for (const char* text : texts)
    EXPECT_EQ(RemoveIntegrityAttributes(text, Stepping::Byte), text) << text;
}

TEST(RemoveBaseTag, RemovesTheFirstTagWithItsCopiesAndTheFirstClosing) {
  const Case cases[] = {
      {"<head><base href=\"http://h.com/\"><title>t</title></head>",
       "<head><title>t</title></head>"},
      {"<BASE href=x>a<base HREF=X>b<base href=y>c", "ab<base href=y>c"},
      {"<base href=x></base>a</BASE >", "a</BASE >"},
      {"<head></head>", "<head></head>"},
      {"<basefont size=3>", "<basefont size=3>"},
      // A tag broken over lines is the same tag.
      {"<basefont><base\nhref=\"http://h.com/\">x", "<basefont>x"},
      {"<Base\thref=x>a<base href=y>", "a<base href=y>"},
  };
  for (const Case& c : cases)
    for (Stepping mode : {Stepping::Byte, Stepping::Gbk})
      EXPECT_EQ(RemoveBaseTag(c.text, mode), c.expected) << c.text;
}

}  // namespace
}  // namespace zandrel
