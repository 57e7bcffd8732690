// Everything else a browser loads from the markup, pass by pass.
#include "scan/scan_fixture.h"
#include "scan/scanners.h"

namespace zandrel::testing {
namespace {

class ScanOtherResourcesTest : public ScanTest {};

// Cases are grouped by the pass that should find them, numbered as in their comments, and each
// lists what the scan writes as new references. The srcset cases show candidates split as a
// browser splits them: the address runs up to whitespace, so a comma inside it stays, and a comma
// inside a descriptor's parentheses does not start a new candidate.
TEST_F(ScanOtherResourcesTest, EachPass) {
  const struct {
    const char* page;
    Texts raw;
  } cases[] = {
      // 1. icons and preloads
      {"<link rel=\"icon\" href=\"favicon.ico?v=2\">", {"favicon.ico?v=2"}},
      {"<link rel=\"shortcut icon\" href=f.ico><link rel=apple-touch-icon href=t.png>",
       {"f.ico", "t.png"}},
      {"<link rel=\"mask-icon\" href=\"m.svg\" color=\"#000\">", {"m.svg"}},
      {"<link rel=preload href=\"fonts/a.woff2\" as=font crossorigin>", {"fonts/a.woff2"}},
      {"<link rel=modulepreload href=m.js><link rel=PREFETCH href=n.js>", {"m.js", "n.js"}},
      {"<link rel=next href=p2.html><link rel=stylesheet href=a.css><link href=b.ico>", {}},
      // 2. media sources and image buttons
      {"<video><source src=\"v.mp4\" type=\"video/mp4\"><track src=c.vtt></video>",
       {"v.mp4", "c.vtt"}},
      {"<audio src=a.mp3></audio><input type=\"image\" src=\"go.gif\" alt=go>",
       {"a.mp3", "go.gif"}},
      // 3. posters, after every source
      {"<video poster=\"p.jpg\" src=\"v.webm\">", {"v.webm", "p.jpg"}},
      // 4. objects
      {"<object data=\"m.svg\" type=\"image/svg+xml\"></object>", {"m.svg"}},
      // 5. srcset candidates of <img> and <source>
      {"<img src=\"a.png\" srcset=\"a-2x.png 2x, a-3x.png 3x\">", {"a-2x.png", "a-3x.png"}},
      {"<picture><source srcset=\"w.webp\" type=image/webp></picture>", {"w.webp"}},
      {"<img srcset=\"i.jpg?w=1,2 480w,j.jpg 800w\">", {"i.jpg?w=1,2", "j.jpg"}},
      {"<img srcset=\" m.jpg,n.jpg , o.jpg (x, y) 2x,p.jpg\">", {"m.jpg,n.jpg", "o.jpg", "p.jpg"}},
      {"<div srcset=\"d.jpg\">", {}},
      // 6. and 7. lazy images on any tag
      {"<div data-src=\"lazy.jpg\"></div>", {"lazy.jpg"}},
      {"<img data-srcset=\"l1.jpg 1x, l2.jpg 2x\">", {"l1.jpg", "l2.jpg"}},
      // 8. url() in style attributes
      {"<div style=\"background-image:url('bg.png')\">", {"bg.png"}},
      {"<div style=background:url(a.png)>", {"a.png"}},
      {"<span style=\"background: URL( &quot;q.png&quot; )\">", {"q.png"}},
      {"<p style=\"a:url(1.png), url( \"2.png\")\">", {"1.png"}},  // the " ends the attribute
      {"<p style='a:url(1.png), url(\"2.png\")'>", {"1.png", "2.png"}},
      // 9. quoted image paths in the page's scripts
      {"<script>var i = \"img/x.png\"; el.src = 'y.svg?v=1';</script>", {"img/x.png", "y.svg?v=1"}},
      {"<script>if (n.endsWith(\".png\")) s = \"a b.png\" + 'c.gif';</script>", {"c.gif"}},
      {"<p>\"not/in/a/script.png\"</p>", {}},
      // Tags as a browser reads them.
      {"<LINK\nREL = \"ICON\"\nHREF = fav.ico><VIDEO\tPOSTER\n=\np.png>", {"fav.ico", "p.png"}},
      // Not addresses.
      {"<link rel=icon href=\"data:image/png;base64,AA\"><video poster=\"\"><source src=\"#x\">",
       {}},
      {"<div data-src=\"javascript:void(0)\" style=\"background:url(data:x)\">", {}},
  };
  // Each case starts from a reset state, and the count of fetched addresses must equal the count
  // written, so every new reference in these pages is also asked for.
  for (const auto& c : cases) {
    state.Reset();
    const Texts addresses = Scan(ScanOtherResources, c.page);
    EXPECT_EQ(Written(), c.raw) << c.page;
    EXPECT_EQ(addresses.size(), c.raw.size()) << c.page;
  }
}

TEST_F(ScanOtherResourcesTest, PassAfterPassEachInDocumentOrder) {
  // The page names the resources in roughly the reverse of pass order. The expected list follows
  // the passes, icons first and script strings last, and within one pass it follows the page, as
  // the video's src comes before the later source tag.
  const std::string page =
      "<script>x = 'q.png'</script><div style=\"background:url(s.png)\">"
      "<div data-srcset=\"ds.png\"><img data-src=\"d.png\" srcset=\"ss.png\"><object data=o.svg>"
      "<video poster=\"p.png\" src=\"v2.mp4\"><source src=\"v1.mp4\"><link rel=icon href=i.ico>";
  Scan(ScanOtherResources, page);
  EXPECT_EQ(Written(), (Texts{"i.ico", "v2.mp4", "v1.mp4", "p.png", "o.svg", "ss.png", "d.png",
                              "ds.png", "s.png", "q.png"}));
}

TEST_F(ScanOtherResourcesTest, MatchTextsAndTheRunsDuplicates) {
  Scan(ScanOtherResources,
       "<link rel=icon href='f.ico'><img srcset=\"c.png 2x\"><p style=\"a:url(u.png)\">"
       "<script>s = 'j.gif';</script>");
  // The recorded texts, one after the other and nothing else.
  const std::string recorded = "href=\"f.ico\"c.pngurl(\"u.png\"\"j.gif\"";
  // Contains shows the recorded texts sit in this order, and the equal size shows there is nothing
  // else in seenMatches.
  EXPECT_TRUE(state.seenMatches.Contains(recorded));
  EXPECT_EQ(state.seenMatches.size(), recorded.size());

  // What another scan of the run took with the same match text is not taken again.
  state.Reset();
  Scan(ScanImages, "<img src=\"a.png\">");
  // The source src and the script string share the img tag's match text for a.png, so neither is
  // fetched again.
  EXPECT_TRUE(Scan(ScanOtherResources, "<source src=\"a.png\"><script>i='a.png'</script>").empty());
  // The two sources differ only in quoting, so they are one match and b.png is asked for once.
  EXPECT_EQ(Scan(ScanOtherResources, "<source src='b.png'><source src=\"b.png\">"),
            (Texts{"http://h.com/d/b.png"}));
}

TEST_F(ScanOtherResourcesTest, ResolvesAgainstThePageOrItsBase) {
  // A path starting with / resolves against the host, and a relative one against the page's
  // directory.
  EXPECT_EQ(Scan(ScanOtherResources, "<link rel=icon href=\"/f.ico\"><video poster=\"p.png\">"),
            (Texts{"http://h.com/f.ico", "http://h.com/d/p.png"}));
  state.Reset();
  // Once baseAddress is set, relative paths resolve against it instead of the page.
  state.baseAddress = "http://cdn.h.com/x/";
  EXPECT_EQ(Scan(ScanOtherResources, "<div data-src=\"l.jpg\">"),
            (Texts{"http://cdn.h.com/x/l.jpg"}));
}

TEST_F(ScanOtherResourcesTest, ScriptsNameImagesAgainstThePage) {
  const Texts found =
      Scan(ScanScriptImages,
           "var a = \"img/s.png\";\nel.src = '/abs/t.gif';\nw('<img src=\"i.gif\">');");
  // The image named in markup inside the script comes first, then the quoted paths in script
  // order, for both the addresses and the written texts.
  EXPECT_EQ(found,
            (Texts{"http://h.com/d/i.gif", "http://h.com/d/img/s.png", "http://h.com/abs/t.gif"}));
  EXPECT_EQ(Written(), (Texts{"i.gif", "img/s.png", "/abs/t.gif"}));
}

}  // namespace
}  // namespace zandrel::testing
