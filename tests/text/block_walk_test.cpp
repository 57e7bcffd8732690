#include "text/block_walk.h"

#include <gtest/gtest.h>

#include <random>

#include "support/corpus.h"
#include "support/real_shaped.h"
#include "support/temp_dir.h"
#include "text/block_loop_reference.h"

namespace zandrel {
namespace {

using testing::TakeBlocksLiterally;

using testing::kDashboardPage;
using testing::kMinifiedStylesheet;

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

// A removal reaches into a later block: the block the loop takes next is what is left of it.
TEST(TakeBlocks, FollowsRemovalsIntoNestedBlocks) {
  const Blocks b = TakeBlocks(".a{x:1}@media p{.b{x:1}.c{y:2}}.d{y:2}", "{", "}", Stepping::Byte);
  // {x:1} is removed inside the @media block too, so its block reaches on to the next "}".
  EXPECT_EQ(b.inner, (std::vector<std::string>{"x:1", ".b.c{y:2", "y:2"}));
  EXPECT_EQ(b.rest, ".a@media p}.d");
}

// A caller's filter keeps some inner texts out of the result and changes nothing else, on the
// one pass and on the texts the loop runs literally; so does leaving out the rest.
TEST(TakeBlocks, KeepsOnlyTheInnerTextsTheCallerWants) {
  const KeepBlock holdsB = [](std::string_view inner) {
    return inner.find('b') != std::string_view::npos;
  };
  for (const char* text : {"x<a b1>y<a c>z<A B2>w<a b1>", ".a{x:1}@media p{.b{x:1}.c{y:2}}.d{y:2}",
                           "<li<link b>nk b>"}) {
    for (const char* opening : {"<a ", "{", "<link "}) {
      const char* closing = opening[0] == '{' ? "}" : ">";
      Blocks all = TakeBlocks(text, opening, closing, Stepping::Byte);
      const Blocks some = TakeBlocks(text, opening, closing, Stepping::Byte, nullptr,
                                     BlockLoopEnd::NoBlock, holdsB);
      std::erase_if(all.inner, [&](const std::string& inner) { return !holdsB(inner); });
      ExpectSame(some, all, text);
      // Without the rest, the same blocks.
      const Blocks noRest = TakeBlocks(text, opening, closing, Stepping::Byte, nullptr,
                                       BlockLoopEnd::NoBlock, holdsB, BlockRest::Drop);
      all.rest.clear();
      ExpectSame(noRest, all, text);
    }
  }
}

struct Case {
  const char* text;
  const char* opening;
  const char* closing;
};

// Texts where a removal joins, cuts or reaches into blocks: the walk must agree with the
// literal loop.
TEST(TakeBlocks, AgreesWithTheLiteralLoopOnJoinsAndNesting) {
  const Case cases[] = {
      {"<b> <a <b>", "<", ">"},
      {"<li<link a>nk b>", "<link ", ">"},
      {"<link a><li<link a>nk b>", "<link ", ">"},
      {"url(\"abcurl(\"abcurl(\"x\"", "url(\"", "\""},
      {"{a}{b{a}}{a}", "{", "}"},
      {"{x}{y}{x{y}}{x}", "{", "}"},
      {"<!--<!--x-->-->", "<!--", "-->"},
      {"<<a>>", "<", ">"},
      {"\"\xB0\"\"xb\"\"\"\"\"x\"\xB0\"b\"", "\"", "\""},
      {"src=\"a src=\"b\"src=\"a src=\"", "src=\"", "\""},
      // Delimiters that end inside a GBK character.
      {"\xFF\xFF\xFF\x01\xFF\xFE\xFF\xFF", "\xFF", "\xFF"},
      {"\xFF}\xFE\xFF\x61\xFE\xFF\xFE{\xFE\xFF\xFE\x61{", "\xFE", "\xFF"},
  };
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk})
    for (const auto& c : cases)
      ExpectSame(TakeBlocks(c.text, c.opening, c.closing, mode),
                 TakeBlocksLiterally(c.text, c.opening, c.closing, mode), c.text);
}

// The texts of real pages never need the literal loop: nested blocks, a closing inside a taken
// block, repeated blocks and openings in any letter case are all followed in one pass.
TEST(TakeBlocks, TakesTheOnePassWayOnRealTexts) {
  const std::string script = "<script>if(a<b&&c<d){x('<p>'+a+'</p>')}</script><script>f()</script>";
  const Case cases[] = {
      {kMinifiedStylesheet.c_str(), "{", "}"},
      {kMinifiedStylesheet.c_str(), "@import", ";"},
      {kDashboardPage.c_str(), "<", ">"},
      {kDashboardPage.c_str(), "{", "}"},
      {kDashboardPage.c_str(), "<!--", "-->"},
      {kDashboardPage.c_str(), "<img ", ">"},
      {kDashboardPage.c_str(), "<script ", ">"},
      {script.c_str(), "<", ">"},
      {"<IMG src=a><img SRC=b><Img src=a>", "<img ", ">"},
      {"a{b:c}@media x{a{b:c}d{e:f}}d{e:f}", "{", "}"},
  };
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk}) {
    for (const auto& c : cases) {
      WalkStats stats;
      ExpectSame(TakeBlocks(c.text, c.opening, c.closing, mode, &stats),
                 TakeBlocksLiterally(c.text, c.opening, c.closing, mode), c.opening);
      EXPECT_EQ(stats.fast, 1) << c.opening << " over " << std::string(c.text).substr(0, 40);
      EXPECT_EQ(stats.literal, 0);
    }
  }
}

// Random texts over the delimiters' own bytes, where joins and nesting are frequent.
TEST(TakeBlocks, AgreesWithTheLiteralLoopOnRandomTexts) {
  const Case delimiters[] = {{"", "<ab ", ">"},  {"", "<", ">"},    {"", "{", "}"},
                             {"", "u(\"", "\""}, {"", "<!-", "->"}, {"", "\"", "\""},
                             {"", "ab", "b"},    {"", "a", "ab"},   {"", "@im", ";"}};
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

// Without the rest the pass keeps only its last bytes: the blocks stay the same on long texts,
// joins after long stretches of kept text included.
TEST(TakeBlocks, TakesTheSameBlocksWithoutTheRestOnLongTexts) {
  const Case delimiters[] = {{"", "<ab ", ">"}, {"", "<!-", "->"}, {"", "ab", "b"}};
  std::mt19937 random(11);
  for (const auto& d : delimiters) {
    const std::string alphabet = std::string(d.opening) + d.closing + "xA";
    for (int round = 0; round < 100; ++round) {
      std::string text;
      for (int piece = 0; piece < 8; ++piece) {
        text.append(random() % 3000, 'x');
        for (int i = 0; i < 12; ++i) text.push_back(alphabet[random() % alphabet.size()]);
      }
      Blocks expected = TakeBlocksLiterally(text, d.opening, d.closing, Stepping::Byte);
      expected.rest.clear();
      ExpectSame(TakeBlocks(text, d.opening, d.closing, Stepping::Byte, nullptr,
                            BlockLoopEnd::NoBlock, {}, BlockRest::Drop),
                 expected, text.substr(0, 200));
    }
  }
}

// A minified stylesheet of about 1 MB: rules with a hundred distinct declaration blocks,
// nested two and three deep in @media and @supports.
std::string GeneratedStylesheet(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string css;
  auto rule = [&] {
    return ".c" + std::to_string(random() % 50) + "{color:#" + std::to_string(random() % 8) +
           ";background:url(../img/i" + std::to_string(random() % 12) + ".png)}";
  };
  while (css.size() < size) {
    switch (random() % 4) {
      case 0:
        css += "@media (min-width:" + std::to_string(random() % 9 * 100) + "px){" + rule() +
               rule() + "}";
        break;
      case 1:
        css += "@media print{@supports (display:grid){" + rule() + "}" + rule() + "}";
        break;
      default:
        css += rule();
    }
  }
  return css;
}

TEST(TakeBlocks, AgreesWithTheLiteralLoopOnMegabyteStylesheets) {
  std::vector<std::string> texts = {GeneratedStylesheet(1 << 20, 1)};
  for (const auto& path : testing::CorpusStylesheets(std::uintmax_t{3} << 19, 2))
    texts.push_back(testing::ReadFileBytes(path));
  for (const std::string& css : texts) {
    WalkStats stats;
    ExpectSame(TakeBlocks(css, "{", "}", Stepping::Byte, &stats),
               TakeBlocksLiterally(css, "{", "}", Stepping::Byte), css.substr(0, 60));
    EXPECT_EQ(stats.literal, 0);
  }
}

}  // namespace
}  // namespace zandrel
