/*
 * Checks TagsAsScanned, which rewrites tags into the shape the scanners read: whitespace between
 * attributes becomes single spaces, and there is none around "=". It also checks that every tag
 * scanner finds values written as a browser accepts them. Every case runs in byte and GBK
 * stepping, and each shaped output is fed back to show that a second pass changes nothing.
 */
#include "scan/tag_spacing.h"

#include <functional>

#include "scan/scan_fixture.h"
#include "scan/scanners.h"

namespace zandrel::testing {
namespace {

constexpr Stepping kModes[] = {Stepping::Byte, Stepping::Gbk};

TEST(TagsAsScanned, TagsInTheScannedShapeStayAsTheyAre) {
  const char* texts[] = {
      "<img src=\"a.png\" alt=\"x = y\">",
      "<img src=a.png?x=1 width=10>",
      "<img  src='a.png'  >",
      "<img src=\"a\tb.png\">",  // inside quotes nothing changes
      "<img src='' + path + '>'",
      "<img>",
      "<img\tsrc=a.png",  // no ">": not a tag the scans take
      "a < b\tand c = d > e",
      "",
  };
  for (Stepping mode : kModes) {
    for (const char* text : texts) {
      EXPECT_EQ(TagsAsScanned(text, "img", mode), text);
      // An empty tag name applies the rewrite to every tag, so these texts must stay as they are
      // under that too.
      EXPECT_EQ(TagsAsScanned(text, "", mode), text);
    }
  }
}

TEST(TagsAsScanned, TagsAsABrowserReadsThemTakeTheScannedShape) {
  // Each whitespace byte becomes one space, so "\r\n\t" turns into three spaces; a tag whose name
  // only starts with the tag name, such as "imgx", is left alone.
  const struct {
    const char* text;
    const char* tagName;
    const char* shaped;
  } cases[] = {
      {"<img\nsrc=\"a.png\">", "img", "<img src=\"a.png\">"},
      {"<IMG\r\n\tSRC=a.png\r\n\tALT=x>", "img", "<IMG   SRC=a.png   ALT=x>"},
      {"<imgx\tsrc=a.png><img\tsrc=b.png>", "img", "<imgx\tsrc=a.png><img src=b.png>"},
      {"<img\fsrc = a.png>", "img", "<img src=a.png>"},
      {"<img src =\n'a.png'>", "img", "<img src='a.png'>"},
      {"<img\nsrc=\"a\nb.png\">", "img", "<img src=\"a\nb.png\">"},
      {"<link\nrel=stylesheet\nhref=a.css><img\nsrc=b.png>", "link",
       "<link rel=stylesheet href=a.css><img\nsrc=b.png>"},
      {"<td\nbackground = bg.gif><p\tid=x>", "", "<td background=bg.gif><p id=x>"},
      {"if (a<b) x = 1; y = 2 > 1", "", "if (a<b) x=1; y=2 > 1"},
      // A "=" that follows no attribute name starts one, as in a browser.
      {"<p a = b = c>", "", "<p a=b = c>"},
      {"<p =g =' =>", "", "<p =g=' =>"},
  };
  for (Stepping mode : kModes) {
    for (const auto& c : cases) {
      EXPECT_EQ(TagsAsScanned(c.text, c.tagName, mode), c.shaped) << c.text;
      // Shaping is idempotent: the shaped text passes through unchanged.
      EXPECT_EQ(TagsAsScanned(c.shaped, c.tagName, mode), c.shaped) << c.text;
    }
  }
}

TEST(TagsAsScanned, GbkCharactersStayWhole) {
  // D1 3D is one GBK character: its second byte is no "=".
  const std::string text = "<img\nalt=\xD1= src=a.png>";
  // Only the newline is replaced; the pair read as one character keeps its second byte, so nothing
  // around it is joined.
  EXPECT_EQ(TagsAsScanned(text, "img", Stepping::Gbk), "<img alt=\xD1= src=a.png>");
}

// Every tag scan reads tags broken over lines, in any letter case, and attributes with spaces
// around "=", quoted or not.
class TagScansReadBrowserForms : public ScanTest {};

// Each scanner runs on its page in both steppings from a fresh state, and must write exactly the
// raw texts listed and return one address for each.
TEST_F(TagScansReadBrowserForms, EveryScannerFindsTheValue) {
  using Scanner = std::function<FoundReferences(std::string_view, ScanContext&)>;
  const struct {
    const char* name;
    Scanner scanner;
    const char* page;
    Texts raw;
  } cases[] = {
      {"stylesheets",
       ScanStylesheets,
       "<link\nrel=\"stylesheet\"\nhref=\"css/a.css\">",
       {"css/a.css"}},
      {"stylesheets",
       ScanStylesheets,
       "<LINK\tREL=stylesheet HREF = css/a.css?v=1>",
       {"css/a.css"}},
      {"scripts", ScanScripts, "<script\r\n  src = \"js/a.js\"></script>", {"js/a.js"}},
      {"scripts", ScanScripts, "<Script\fsrc=js/a.js\ndefer></Script>", {"js/a.js"}},
      {"images", ScanImages, "<img\n  class=\"logo\"\n  src=\"img/a.png\"\n>", {"img/a.png"}},
      {"images", ScanImages, "<img\nsrc =\nimg/a.png\nalt=x>", {"img/a.png"}},
      {"images", ScanImages, "<IMAGE\tSRC='b.png'/>", {"b.png"}},
      {"backgrounds", ScanPageBackgrounds, "<td\nbackground\n=\nbg.gif\nwidth=1>", {"bg.gif"}},
      {"movies", ScanFlashMovies, "<embed\nsrc = movie.swf\nquality=high>", {"movie.swf"}},
  };
  for (const auto& c : cases) {
    for (Stepping mode : kModes) {
      state.Reset(mode);
      const Texts found = Scan(c.scanner, c.page);
      EXPECT_EQ(Written(), c.raw) << c.name << ": " << c.page;
      EXPECT_EQ(found.size(), c.raw.size()) << c.name << ": " << c.page;
    }
  }
}

TEST_F(TagScansReadBrowserForms, ScriptImagesToo) {
  // The first string's "\\n" is a backslash and an "n" in the script, and that tag has no src;
  // only the second tag, broken by a real newline, yields a reference.
  Scan(ScanScriptImages, "x = '<img\\n' + \"<img\nsrc = pic/a.gif>\";");
  EXPECT_EQ(Written(), (Texts{"pic/a.gif"}));
}

TEST_F(TagScansReadBrowserForms, BaseAddress) {
  for (Stepping mode : kModes) {
    // ScanBaseAddress returns the href value itself, unresolved, from a base tag broken over a
    // line or written in capitals.
    EXPECT_EQ(ScanBaseAddress("<base\nhref = \"http://b.com/x/\">", mode), "http://b.com/x/");
    EXPECT_EQ(ScanBaseAddress("<BASE\tHREF=http://b.com/y/>", mode), "http://b.com/y/");
  }
}

}  // namespace
}  // namespace zandrel::testing
