#include "text/block_walk.h"

#include <gtest/gtest.h>

#include <random>

namespace zandrel {
namespace {

void ExpectSame(const Blocks& a, const Blocks& b, const std::string& text) {
  EXPECT_EQ(a.inner, b.inner) << text;
  EXPECT_EQ(a.rest, b.rest) << text;
  EXPECT_EQ(a.unclosed, b.unclosed) << text;
}

TEST(TakeBlocks, TakesEachDistinctBlockOnceAndKeepsTheRest) {
  const Blocks b = TakeBlocks("x<a 1>y<A 1>z<a 2>w", "<a ", ">", Stepping::Byte);
  EXPECT_EQ(b.inner, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(b.rest, "xyzw");
  EXPECT_FALSE(b.unclosed);
}

TEST(TakeBlocks, EndsOnAnOpeningWithoutClosing) {
  const Blocks b = TakeBlocks("<a 1><a 2", "<a ", ">", Stepping::Byte);
  EXPECT_EQ(b.inner, (std::vector<std::string>{"1"}));
  EXPECT_EQ(b.rest, "<a 2");
  EXPECT_TRUE(b.unclosed);
}

struct Case {
  const char* text;
  const char* opening;
  const char* closing;
};

// Texts where a removal joins or cuts blocks: the walk must agree with the literal loop.
TEST(TakeBlocks, AgreesWithTheLiteralLoopOnJoinsAndNesting) {
  const Case cases[] = {
      {"<b> <a <b>", "<", ">"},
      {"<li<link a>nk b>", "<link ", ">"},
      {"<link a><li<link a>nk b>", "<link ", ">"},
      {"url(\"abcurl(\"abcurl(\"x\"", "url(\"", "\""},
      {"{a}{b{a}}{a}", "{", "}"},
      {"<!--<!--x-->-->", "<!--", "-->"},
      {"<<a>>", "<", ">"},
      // Delimiters that end inside a GBK character.
      {"\xFF\xFF\xFF\x01\xFF\xFE\xFF\xFF", "\xFF", "\xFF"},
      {"\xFF}\xFE\xFF\x61\xFE\xFF\xFE{\xFE\xFF\xFE\x61{", "\xFE", "\xFF"},
  };
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk})
    for (const auto& c : cases)
      ExpectSame(TakeBlocks(c.text, c.opening, c.closing, mode),
                 TakeBlocksLiterally(c.text, c.opening, c.closing, mode), c.text);
}

// Random texts over the delimiters' own bytes, where joins and nesting are frequent.
TEST(TakeBlocks, AgreesWithTheLiteralLoopOnRandomTexts) {
  const Case delimiters[] = {
      {"", "<ab ", ">"}, {"", "<", ">"}, {"", "{", "}"}, {"", "u(\"", "\""}, {"", "<!-", "->"}};
  std::mt19937 random(7);
  for (const auto& d : delimiters) {
    const std::string alphabet = std::string(d.opening) + d.closing + "xA\xB0";
    for (int round = 0; round < 3000; ++round) {
      std::string text;
      const int length = random() % 24;
      for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
      for (Stepping mode : {Stepping::Byte, Stepping::Gbk})
        ExpectSame(TakeBlocks(text, d.opening, d.closing, mode),
                   TakeBlocksLiterally(text, d.opening, d.closing, mode), text);
    }
  }
}

}  // namespace
}  // namespace zandrel
