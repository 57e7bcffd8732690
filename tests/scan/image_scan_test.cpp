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
    EXPECT_EQ(state.pageRawRefs, c.raw) << c.page;
    EXPECT_TRUE(state.scriptRawRefs.empty());
  }
}

TEST_F(ScanImagesTest, ScriptImagesGoToTheScriptList) {
  Scan(ScanImages, "<img src=\"a.png\">");
  const Texts found =
      Scan(ScanScriptImages, "document.write('<img src=\"a.png\">'); w('<img src=\"b.png\">');");
  EXPECT_EQ(found, (Texts{"http://h.com/d/b.png"}));
  EXPECT_EQ(state.scriptRawRefs, (Texts{"b.png"}));
  EXPECT_EQ(state.pageRawRefs, (Texts{"a.png"}));
}

TEST_F(ScanImagesTest, ConcatenatedMarkupInAScriptYieldsNothingFetchable) {
  EXPECT_TRUE(Scan(ScanScriptImages, "document.write('<img src=\"' + path + '\">')").empty());
  EXPECT_TRUE(state.scriptRawRefs.empty());
}

}  // namespace
}  // namespace zandrel::testing
