// Imports written as strings, in the page's style blocks and in stylesheets.
#include "scan/scan_fixture.h"
#include "scan/scanners.h"

namespace zandrel::testing {
namespace {

class StringImportTest : public ScanTest {
 protected:
  Texts Imports(std::string_view css, std::string_view address) {
    return ScanStylesheet(ScanStylesheetImports, css, address);
  }
};

TEST_F(StringImportTest, InThePagesStyleBlocks) {
  const struct {
    const char* page;
    Texts raw;
  } cases[] = {
      {"<style>@import \"a.css\";</style>", {"a.css"}},
      {"<style>@import 'b.css' screen;</style>", {"b.css"}},
      {"<STYLE media=all>\n@IMPORT\n\"c.css?v=1\" print;\n</STYLE>", {"c.css"}},
      {"<style>@import \"sub/d.css\";@import \"e.css\"</style>", {"sub/d.css", "e.css"}},
      // After the url() imports of the page, as the link tags come before both.
      {"<style>@import \"s.css\"; @import url(u.css);</style><link href=l.css>",
       {"l.css", "u.css", "s.css"}},
      // The same file imported twice, or also linked or imported with url(), is taken once.
      {"<style>@import \"a.css\";</style><style>@import 'a.css';</style>", {"a.css"}},
      {"<link href=\"a.css\"><style>@import \"a.css\";</style>", {"a.css"}},
      {"<style>@import url(\"a.css\"); @import \"a.css\";</style>", {"a.css"}},
      // Only in style blocks: documentation that shows the rule is text.
      {"<pre>@import \"doc.css\";</pre><p>@import 'p.css';</p>", {}},
      {"<style>/* x */</style><script>s = '@import \"j.css\";'</script>", {}},
      // Not imports.
      {"<style>@import \"\"; @import \"#x\"; @import \"data:text/css,a\";</style>", {}},
      {"<style>@import \"x.css</style>", {}},
      {"<style>@import \"x\n.css\"; @import \"y.css\";</style>", {"y.css"}},
  };
  for (const auto& c : cases) {
    state.Reset();
    const Texts addresses = Scan(ScanStylesheets, c.page);
    EXPECT_EQ(Written(), c.raw) << c.page;
    EXPECT_EQ(addresses.size(), c.raw.size()) << c.page;
  }
}

TEST_F(StringImportTest, ThePageResolvesAgainstItsBase) {
  state.baseAddress = "http://cdn.h.com/x/";
  EXPECT_EQ(Scan(ScanStylesheets, "<style>@import \"a.css\";</style>"),
            (Texts{"http://cdn.h.com/x/a.css"}));
}

TEST_F(StringImportTest, InStylesheetsAgainstTheirFolder) {
  const struct {
    const char* css;
    Texts addresses;
  } cases[] = {
      {"@import \"base.css\";", {"http://h.com/css/base.css"}},
      {"@import 'sub/p.css' screen and (max-width:600px);", {"http://h.com/css/sub/p.css"}},
      {"@import '../t.css?v=2';", {"http://h.com/css/../t.css?v=2"}},
      {"@import url(u.css);\n@import \"s.css\";",
       {"http://h.com/css/u.css", "http://h.com/css/s.css"}},
      {"@import url(\"same.css\");@import \"same.css\";", {"http://h.com/css/same.css"}},
      {".a{content:\"@import\"}", {}},
  };
  for (const auto& c : cases) {
    state.Reset();
    EXPECT_EQ(Imports(c.css, "http://h.com/css/main.css"), c.addresses) << c.css;
    EXPECT_EQ(Written().size(), c.addresses.size()) << c.css;
  }
}

TEST_F(StringImportTest, AStylesheetImportsLikeItsUrlForm) {
  // The values as written, each with its address; one seen before is not asked for again.
  EXPECT_EQ(Imports("@import \"a.css\";", "http://h.com/css/main.css"),
            (Texts{"http://h.com/css/a.css"}));
  EXPECT_EQ(Written(), (Texts{"a.css"}));
  EXPECT_EQ(Imports("@import \"b.css\";@import 'a.css';", "http://h.com/css/sub/x.css"),
            (Texts{"http://h.com/css/sub/b.css"}));
  EXPECT_EQ(Written(), (Texts{"b.css"}));
  EXPECT_EQ(AllWritten(), (Texts{"b.css", "a.css"}));
}

TEST_F(StringImportTest, GbkStylesheet) {
  state.Reset(Stepping::Gbk);
  // "样式" in GBK is D1 F9 CA BD.
  EXPECT_EQ(Imports("@import \"\xD1\xF9\xCA\xBD.css\";", "http://h.com/css/m.css"),
            (Texts{"http://h.com/css/\xD1\xF9\xCA\xBD.css"}));
}

}  // namespace
}  // namespace zandrel::testing
