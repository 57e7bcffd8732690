#include "scan/scan_fixture.h"
#include "scan/scanners.h"

namespace zandrel::testing {
namespace {

class StylesheetUrlScanTest : public ScanTest {
 protected:
  Texts Imports(std::string_view css, std::string_view address) {
    return ScanStylesheet(ScanStylesheetImports, css, address);
  }
  Texts Images(std::string_view css, std::string_view address) {
    return ScanStylesheet(ScanStylesheetImages, css, address);
  }
};

TEST_F(StylesheetUrlScanTest, ImportsResolveAgainstTheStylesheetFolder) {
  EXPECT_EQ(Imports("@import url(sub/a.css);", "http://h.com/css/main.css"),
            (Texts{"http://h.com/css/sub/a.css"}));
  EXPECT_EQ(Written(), (Texts{"sub/a.css"}));
  EXPECT_EQ(Imports("@import \"print.css\";", "http://h.com/css/main.css"),
            (Texts{"http://h.com/css/print.css"}));
  EXPECT_EQ(Imports("@import url('b.css') screen;", "http://h.com/css/main.css"),
            (Texts{"http://h.com/css/b.css"}));
  // The same import text in another folder is a duplicate.
  EXPECT_TRUE(Imports("@import url(sub/a.css);", "http://h.com/other/x.css").empty());
  // An address without "/" resolves against the page.
  EXPECT_EQ(Imports("@import url(n.css);", "n0.css"), (Texts{"http://h.com/d/n.css"}));
  EXPECT_TRUE(Imports("@import url(never.css)", "http://h.com/a.css").empty());
}

TEST_F(StylesheetUrlScanTest, ImagesInBlocks) {
  EXPECT_EQ(Images(".a{background:url(../img/x.png)}", "http://h.com/css/main.css"),
            (Texts{"http://h.com/css/../img/x.png"}));
  EXPECT_EQ(Written(), (Texts{"../img/x.png"}));
  // url() of an @import outside any block is not an image; a @font-face block is.
  EXPECT_EQ(Images("@import url(i.css);@font-face{src:url(f.woff)}", "http://h.com/c/s.css"),
            (Texts{"http://h.com/c/f.woff"}));
  // Taken before in the run: skipped here even though it names another file.
  EXPECT_TRUE(Images(".b{background:url(../img/x.png)}", "http://h.com/deep/er/s.css").empty());
}

TEST_F(StylesheetUrlScanTest, PageAddressIsDeletedFromTheStylesheet) {
  EXPECT_EQ(Images("a{b:url(http://h.com/d/p.htmlx.png)}", "http://h.com/c/s.css"),
            (Texts{"http://h.com/c/x.png"}));
}

}  // namespace
}  // namespace zandrel::testing
