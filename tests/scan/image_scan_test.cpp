#include "scan/scan_fixture.h"
#include "scan/scanners.h"

namespace zandrel::testing {
namespace {

class ScanImagesTest : public ScanTest {};

TEST_F(ScanImagesTest, RecordsImgThenImageTags) {
  const struct {
    const char* page;
    Texts raw;
  } cases[] = {
      {"<IMG SRC=logo.gif>", {"logo.gif"}},
      {"<img src='a.png'>", {"a.png"}},
      {"<img src=\"a.png?x=1\">", {"a.png?x=1"}},
      {"<img alt=\"src\">", {}},
      {"<image src=\"pic.png\"/>", {"pic.png"}},
      {"<img src=\"a.png\"><image src=\"a.png\">", {"a.png"}},
      {"<image src=\"b.png\"><img src=\"a.png\">", {"a.png", "b.png"}},
      {"<img><img\tsrc=\"t.png\"><img\nsrc=\"n.png\">", {"t.png", "n.png"}},
      {"<img data-src=\"real.jpg\" src=\"blank.gif\">", {"real.jpg", "blank.gif"}},
      {"<img src=\"data:image/png;base64,AAA\"><img src=\"ok.png\">", {"ok.png"}},
      {"<img src=\"a.png", {}},
  };
  for (const auto& c : cases) {
    state.Reset();
    Scan(ScanImages, c.page);
    EXPECT_EQ(Written(), c.raw) << c.page;
  }
}

// A script's image that the page named first is not asked for again, but it is still a reference
// of the script, with its address, to rewrite there.
TEST_F(ScanImagesTest, AScriptReturnsTheImagesThePageNamedFirstAsSeen) {
  Scan(ScanImages, "<img src=\"a.png\">");
  EXPECT_EQ(Written(), (Texts{"a.png"}));
  const Texts fetched =
      Scan(ScanScriptImages, "document.write('<img src=\"a.png\">'); w('<img src=\"b.png\">');");
  EXPECT_EQ(fetched, (Texts{"http://h.com/d/b.png"}));
  EXPECT_EQ(Written(), (Texts{"b.png"}));
  // The tags, then the quoted strings (whose match texts the tags' hold).
  EXPECT_EQ(AllWritten(), (Texts{"a.png", "b.png", "a.png", "b.png"}));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].address, "http://h.com/d/a.png");
  EXPECT_TRUE(found[0].seenBefore);
  EXPECT_FALSE(found[1].seenBefore);
  EXPECT_TRUE(found[2].seenBefore);
  EXPECT_TRUE(found[3].seenBefore);
}

TEST_F(ScanImagesTest, ConcatenatedMarkupInAScriptYieldsNothingFetchable) {
  EXPECT_TRUE(Scan(ScanScriptImages, "document.write('<img src=\"' + path + '\">')").empty());
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace zandrel::testing
