/*
 * Tests MovieTagsOf, the one-pass walk over the tags around .swf names. It is checked against
 * fixed expectations and against MovieTagsLiterally, the replace-all loop, on hand-picked and
 * random texts in both steppings.
 */
#include "scan/movie_tag_walk.h"

#include <gtest/gtest.h>

#include <random>

#include "scan/movie_tag_loop_reference.h"

namespace zandrel {
namespace {

using testing::MovieTagsLiterally;

using Tags = std::vector<std::string>;

TEST(MovieTagsOf, TakesEachTagAroundASwfOnce) {
  // The uppercase tag matches the first one without regard to case, so it goes with the first
  // removal and is not listed again; each tag comes back without its opening <.
  EXPECT_EQ(MovieTagsOf("<p><embed src=\"a.swf\"><EMBED SRC=\"A.SWF\"><param value=b.swf>",
                        Stepping::Byte),
            (Tags{"embed src=\"a.swf\">", "param value=b.swf>"}));
  EXPECT_EQ(MovieTagsOf("no movies", Stepping::Byte), Tags{});
  // A .swf with no tag around it, here no < before and no > after, yields no tag.
  EXPECT_EQ(MovieTagsOf("text.swf and <b", Stepping::Byte), Tags{});
}

// Texts where removals cut tags apart or a ".swf" stands outside tags: the walk must agree
// with the literal loop.
TEST(MovieTagsOf, AgreesWithTheLiteralLoop) {
  // Each text makes one removal cut into another tag or leaves a .swf outside any tag, where a
  // one-pass walk could drift from the loop.
  const char* cases[] = {
      "<b>x.swf",
      "<embed src=\"a.swf\"> b.swf <p>",
      "<x a.swf><y <x a.swf>",
      "<a b.swf><c xa b.swf>",
      "<a b.swf><c a b.swf>",
      "<p a.swf><p a.swf< q>",
      "a.swf>",
      "<embed src=a.swf><embed src=a.swf",
  };
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk})
    for (const char* text : cases)
      EXPECT_EQ(MovieTagsOf(text, mode), MovieTagsLiterally(text, mode)) << text;
}

TEST(MovieTagsOf, AgreesWithTheLiteralLoopOnRandomTexts) {
  // The pieces mix lone brackets, both letter cases of .swf, whole tags and a lone high byte, so
  // the GBK stepping also meets broken characters.
  const std::string pieces[] = {"<", ">", ".swf", ".SWF", "a", "b", " ", "\xB0", "<e a.swf>"};
  // A fixed seed gives the same 20000 texts on every run, and ASSERT stops at the first text on
  // which the two disagree.
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Each text has from zero to eleven pieces, so empty texts are tried too.
    for (int i = random() % 12; i > 0; --i) text += pieces[random() % std::size(pieces)];
    for (Stepping mode : {Stepping::Byte, Stepping::Gbk})
      ASSERT_EQ(MovieTagsOf(text, mode), MovieTagsLiterally(text, mode)) << text;
  }
}

}  // namespace
}  // namespace zandrel
