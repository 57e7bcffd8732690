#include "text/nested_block_walk.h"

#include <gtest/gtest.h>

#include <random>

#include "text/block_loop_reference.h"

namespace zandrel {
namespace {

using testing::TakeBlocksLiterally;

struct Delimiters {
  const char* opening;
  const char* closing;
  // Single-byte delimiters never overlap and no join makes a new one: the walk always answers.
  bool alwaysWalks;
};

// The nested walk on its own (the plain walk answers first in TakeBlocks), against the literal
// loop: it may decline a text, but what it answers is the loop's result.
TEST(WalkNestedBlocks, AgreesWithTheLiteralLoopWheneverItAnswers) {
  const Delimiters cases[] = {{"{", "}", true},      {"<", ">", true},     {"<ab ", ">", false},
                              {"u(\"", "\"", false}, {"<!-", "->", false}, {"\"", "\"", false},
                              {"ab", "ba", false},   {"@im", ";", false},  {"aB", "c", false}};
  std::mt19937 random(11);
  for (const auto& d : cases) {
    const std::string alphabet = std::string(d.opening) + d.closing + "xAb\xB0";
    int answered = 0, tried = 0;
    for (int round = 0; round < 4000; ++round) {
      std::string text;
      const int length = random() % 30;
      for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
      for (Stepping mode : {Stepping::Byte, Stepping::Gbk}) {
        if (EndsInsideCharacter(d.opening, mode) || EndsInsideCharacter(d.closing, mode)) continue;
        ++tried;
        const auto walked =
            WalkNestedBlocks(text, d.opening, d.closing, mode, BlockLoopEnd::NoBlock);
        if (!walked) continue;
        ++answered;
        const Blocks literal = TakeBlocksLiterally(text, d.opening, d.closing, mode);
        EXPECT_EQ(walked->inner, literal.inner) << text;
        EXPECT_EQ(walked->rest, literal.rest) << text;
        EXPECT_EQ(walked->unclosed, literal.unclosed) << text;
      }
    }
    if (d.alwaysWalks) {
      EXPECT_EQ(answered, tried) << d.opening;
    }
    EXPECT_GT(answered, tried / 5) << d.opening;
  }
}

TEST(WalkNestedBlocks, DeclinesWhatOnlyTheLiteralLoopFollows) {
  struct Case {
    const char* text;
    const char* opening;
    const char* closing;
  };
  const Case cases[] = {
      {"aaa", "aa", "a"},             // openings overlap
      {"<!-->x-->", "<!--", "-->"},   // a closing begins inside an opening and ends after it
      {"\"a\"b\"", "\"", "\""},       // a closing inside an opening that is not first
      {"<a<ab x>b x>", "<ab ", ">"},  // removing the inner block joins "<a" and "b x>"
  };
  for (const auto& c : cases)
    EXPECT_FALSE(
        WalkNestedBlocks(c.text, c.opening, c.closing, Stepping::Byte, BlockLoopEnd::NoBlock))
        << c.text;
}

}  // namespace
}  // namespace zandrel
