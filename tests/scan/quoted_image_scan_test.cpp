/*
 * Tests NamesImage, which decides whether a text is a plain image path, and QuotedImageScan, which
 * finds such paths in strings whose quotes pair up in a script and records them as references.
 */
#include "scan/quoted_image_scan.h"

#include "scan/scan_fixture.h"

namespace zandrel::testing {
namespace {

// Accepted are paths that end in an image extension, optionally followed by a query. Rejected are
// an extension that is not last, a fragment, no name before the dot, a MIME type, empty text,
// whitespace, markup, template or escape characters, and wildcards.
TEST(NamesImage, ImagePathsAndNothingElse) {
  const struct {
    const char* text;
    bool image;
  } cases[] = {
      {"a.png", true},
      {"img/photo.JPG", true},
      {"../x/y.jpeg", true},
      {"/i/a.gif?v=3&w=2", true},
      {"http://cdn.h.com/a.webp", true},
      {"logo.svg", true},
      {"favicon.ico", true},
      {"b.bmp", true},
      {"a.png.js", false},
      {"a.pngx", false},
      {"icons.svg#home", false},
      {".png", false},
      {"dir/.png", false},
      {"image/png", false},
      {"", false},
      {"a b.png", false},
      {"a\tb.png", false},
      {"<img>.png", false},
      {"a+b.png", false},
      {"{name}.png", false},
      {"${base}/a.png", false},
      {"*.png", false},
      {"img\\/a.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesImage(c.text), c.image) << c.text;
}

class QuotedImageScanTest : public ScanTest {
 protected:
  // Each call resets the run state in the given stepping and clears found, so no case sees another
  // case's matches.
  Texts Raw(std::string_view script, Stepping mode = Stepping::Byte) {
    state.Reset(mode);
    ScanContext c = context();
    found.clear();
    QuotedImageScan(script, c, found);
    return Written();
  }
};

// A stray apostrophe, whether in a comment or inside a double-quoted string, does not pair with
// the quote of a later string. Text between the quotes of two strings is not taken, a string
// holding a newline is not a path, and a repeated path is recorded once.
TEST_F(QuotedImageScanTest, StringsAreFoundWhereverTheirQuotesPair) {
  const struct {
    const char* script;
    Texts raw;
  } cases[] = {
      {"a = ['1.png','2.png', \"3.gif\"];", {"1.png", "2.png", "3.gif"}},
      {"// don't\nx = 'a.png';", {"a.png"}},
      {"s = \"it's\"; t = 'b.png';", {"b.png"}},
      {"h = '<img src=\"c.png\">';", {"c.png"}},
      {"u = 'a' + b.png + 'c';", {}},
      {"v = 'multi\nline.png';", {}},
      {"w = \"same.png\"; w2 = \"same.png\";", {"same.png"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Raw(c.script), c.raw) << c.script;
}

TEST_F(QuotedImageScanTest, GbkCharactersHoldNoQuote) {
  // D1 27 is one GBK character: its second byte opens no string.
  const std::string script = "x = \"\xD1'a.png'\";";
  EXPECT_EQ(Raw(script, Stepping::Gbk), (Texts{}));
  // Byte stepping reads that same byte as an apostrophe, so the single-quoted a.png is found.
  EXPECT_EQ(Raw(script, Stepping::Byte), (Texts{"a.png"}));
}

}  // namespace
}  // namespace zandrel::testing
