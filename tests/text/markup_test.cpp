/*
 * Tests the markup reader. ReadTags turns text into start tags with attributes, 0-based offsets
 * and raw element content, and the tests check them through a compact one-line description per
 * tag. HasToken and TrimTagSpaces are checked on small inputs.
 */
#include "text/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandrel {
namespace {

constexpr Stepping kModes[] = {Stepping::Byte, Stepping::Gbk};

// One tag as "name attr=value attr=value ..." with "name!" for an attribute without a value.
std::string Describe(const MarkupTag& tag) {
  std::string text(tag.name);
  for (const MarkupAttribute& attribute : tag.attributes) {
    text += " " + std::string(attribute.name);
    // hasValue tells an attribute with "=" and an empty value, described as "name=", from one with
    // no "=" at all, described as "name!".
    text += attribute.hasValue ? "=" + std::string(attribute.value) : "!";
  }
  return text;
}

std::vector<std::string> DescribeAll(std::string_view text, Stepping mode) {
  std::vector<std::string> tags;
  // Tags come back in text order, so the lists compare position by position.
  for (const MarkupTag& tag : ReadTags(text, mode)) tags.push_back(Describe(tag));
  return tags;
}

TEST(ReadTags, AttributesAsABrowserReadsThem) {
  const struct {
    const char* text;
    std::vector<std::string> tags;
  } cases[] = {
      {"<img src=\"a.png\">", {"img src=a.png"}},
      {"<IMG\nSRC = 'a b.png'\talt=x>", {"IMG SRC=a b.png alt=x"}},
      {"<img\r\n  src\n=\n\"a.png\"\f/>", {"img src=a.png"}},
      {"<input type=image src=go.gif disabled>", {"input type=image src=go.gif disabled!"}},
      {"<a href=x.html?a=1&b=2>", {"a href=x.html?a=1&b=2"}},
      {"<a title='say \"hi\"' href=\"x.html\">", {"a title=say \"hi\" href=x.html"}},
      {"<img alt=\"a > b\" src=c.png>", {"img alt=a > b src=c.png"}},
      {"<br/><hr />", {"br", "hr"}},
      {"<a href=\"\">", {"a href="}},
      {"<p>1 < 2 and 3 <4</p>", {"p"}},
      // Not start tags: end tags, comments, declarations.
      {"</a><!DOCTYPE html><?xml x?><!-- <img src=c.png> --><b>", {"b"}},
      // The text of these elements is not markup.
      {"<script>if (a<b) x='<img src=s.png>';</script><img src=i.png>",
       {"script", "img src=i.png"}},
      {"<style>a<b{}</style ><title><i></title><textarea><a href=x></textarea>",
       {"style", "title", "textarea"}},
      {"<script>never closed <img src=a.png>", {"script"}},
      // Cut short: what was read so far counts.
      {"<img src=\"a.png", {"img src=a.png"}},
      {"<img src=", {"img src="}},
  };
  // Each case lists every start tag expected. Quotes are dropped from values, spaces around "="
  // and a closing "/" are ignored, and "<" followed by a space or a digit starts no tag.
  for (Stepping mode : kModes)
    for (const auto& c : cases) EXPECT_EQ(DescribeAll(c.text, mode), c.tags) << c.text;
}

TEST(ReadTags, OffsetsPointIntoTheText) {
  // The script content runs to "</SCRIPT>", so the end tag is found in another letter case.
  const std::string text = "x<a id=1 href = 'p.html'>y<script src=s.js>w()</SCRIPT>";
  const std::vector<MarkupTag> tags = ReadTags(text, Stepping::Byte);
  ASSERT_EQ(tags.size(), 2u);
  // start indexes the "<", and end is one past the ">", so end - 1 is the ">" that precedes "y".
  EXPECT_EQ(tags[0].start, 1u);
  EXPECT_EQ(text.substr(tags[0].end - 1, 2), ">y");
  // Attribute matches names ignoring letter case and returns nullptr when the tag has no such
  // name, as for src on the first tag.
  const MarkupAttribute* href = tags[0].Attribute("HREF");
  ASSERT_NE(href, nullptr);
  // valueStart indexes the value itself, past the spaces around "=" and the opening quote.
  EXPECT_EQ(text.substr(href->valueStart, href->value.size()), "p.html");
  EXPECT_TRUE(tags[1].Is("SCRIPT"));
  // content is the raw text between the script's start and end tags, and contentStart is its index
  // in the text.
  EXPECT_EQ(tags[1].content, "w()");
  EXPECT_EQ(text.substr(tags[1].contentStart, 3), "w()");
  EXPECT_EQ(tags[0].Attribute("src"), nullptr);
}

TEST(ReadTags, TheFirstOfTwoSameAttributesCounts) {
  const std::vector<MarkupTag> tags = ReadTags("<img src=a.png SRC=b.png>", Stepping::Byte);
  ASSERT_EQ(tags.size(), 1u);
  // When a name repeats in another case, Attribute gives the first one's value.
  EXPECT_EQ(tags[0].Attribute("src")->value, "a.png");
}

TEST(ReadTags, GbkCharactersAreNotDelimiters) {
  // D1 3E is one GBK character: its second byte is no ">".
  const std::string text = "<img alt=\xD1> src=a.png>";
  EXPECT_EQ(DescribeAll(text, Stepping::Gbk),
            (std::vector<std::string>{"img alt=\xD1> src=a.png"}));
  // Byte stepping ends the unquoted value and the tag at that byte, so src is lost. GBK stepping
  // reads on to the last ">".
  EXPECT_EQ(DescribeAll(text, Stepping::Byte), (std::vector<std::string>{"img alt=\xD1"}));
}

TEST(HasToken, WholeTokensIgnoringCase) {
  // Tokens split on spaces, tabs and newlines but not on a hyphen, so "apple-touch-icon" holds no
  // "icon".
  EXPECT_TRUE(HasToken("shortcut icon", "icon"));
  EXPECT_TRUE(HasToken(" Icon\t", "icon"));
  EXPECT_TRUE(HasToken("alternate\nstylesheet", "stylesheet"));
  EXPECT_FALSE(HasToken("apple-touch-icon", "icon"));
  EXPECT_FALSE(HasToken("", "icon"));
}

TEST(TrimTagSpaces, BothEnds) {
  // Tab, form feed, CR and LF are trimmed at both ends, while inner spaces stay.
  EXPECT_EQ(TrimTagSpaces("\t a.png \r\n\f"), "a.png");
  EXPECT_EQ(TrimTagSpaces(" a b "), "a b");
  EXPECT_EQ(TrimTagSpaces(" \n"), "");
}

}  // namespace
}  // namespace zandrel
