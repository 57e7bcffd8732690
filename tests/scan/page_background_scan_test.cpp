/*
 * Checks ScanPageBackgrounds, which takes url() values from brace blocks and the background
 * attribute of tags, but not from style attributes. The same path in another letter case is taken
 * once. Data URLs, fragments and unterminated url() or quotes give nothing, and addresses resolve
 * against the page on h.com/d/.
 */
#include "scan/scan_fixture.h"
#include "scan/scanners.h"

namespace zandrel::testing {
namespace {

class ScanPageBackgroundsTest : public ScanTest {};

TEST_F(ScanPageBackgroundsTest, StyleBlocksAndBackgroundAttributes) {
  const struct {
    const char* page;
    Texts raw;
  } cases[] = {
      {"<p>plain</p>", {}},
      {"{ background : url( 'img/a b.png' ) no-repeat }", {"img/ab.png"}},
      {"{background:url(img/a.png)}", {"img/a.png"}},
      {"{background:url(a.png?v=2)}", {"a.png?v=2"}},
      {"{color:red}", {}},
      {"{a:url(a.png)}{b:url(a.png)}{c:URL(A.PNG)}", {"a.png"}},
      {"{.x{background:url(a.png)}}", {"a.png"}},
      {"{a:url(\"q.png\") b:url(bare.png)}", {"q.png"}},
      {"<td background=img/bg.gif width=10>", {"img/bg.gif"}},
      {"<body background='bg.gif'>", {"bg.gif"}},
      {"<body background = bg.gif>", {"bg.gif"}},
      {"<div style=background:url(a.png)>", {}},
      {"{a:url(data:image/png;base64,xx)}{b:url(#x)}", {}},
      {"{a:url(x.png)", {}},
      {"{a:url(\"x.png)}", {}},
  };
  // The state is reset per case, so repeats are judged only within one page.
  for (const auto& c : cases) {
    state.Reset();
    Scan(ScanPageBackgrounds, c.page);
    EXPECT_EQ(Written(), c.raw) << c.page;
  }
}

// ScanImages took a.png from an img tag, yet the background attribute with the same path is
// fetched, because its match text has another prefix. The one that differs only in letter case
// then matches that background text and counts as seen before.
TEST_F(ScanPageBackgroundsTest, OtherPrefixesAreOtherMatches) {
  Scan(ScanImages, "<img src=\"a.png\">");
  EXPECT_EQ(Scan(ScanPageBackgrounds, "<td background=\"a.png\">"),
            (Texts{"http://h.com/d/a.png"}));
  EXPECT_TRUE(Scan(ScanPageBackgrounds, "<td background=\"A.png\">").empty());
}

// The page's own address is deleted from the text only for the attribute pass. The url() value
// keeps it whole, while the attribute value loses that prefix and leaves bg.gif.
TEST_F(ScanPageBackgroundsTest, PageAddressIsDeletedOnlyForTheAttributePass) {
  const std::string page =
      "{a:url(http://h.com/d/p.html)}<td background=\"http://h.com/d/p.htmlbg.gif\">";
  Scan(ScanPageBackgrounds, page);
  EXPECT_EQ(Written(), (Texts{"http://h.com/d/p.html", "bg.gif"}));
}

}  // namespace
}  // namespace zandrel::testing
