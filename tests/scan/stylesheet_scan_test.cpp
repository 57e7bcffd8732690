/*
 * Drives ScanStylesheets through the ScanTest fixture. Each case scans one page and compares the
 * raw reference texts the scan wrote with an expected list. The other tests check resolution
 * against the page or its base, duplicate skipping across scans, and GBK stepping.
 */
#include "scan/scan_fixture.h"
#include "scan/scanners.h"

namespace zandrel::testing {
namespace {

// One page and the raw texts the scan should write for it, in order; an empty list means nothing
// is recorded.
struct Case {
  const char* page;
  Texts raw;
};

class ScanStylesheetsTest : public ScanTest {};

TEST_F(ScanStylesheetsTest, RecordsLinkedAndImportedStylesheets) {
  const Case cases[] = {
      {"<LINK REL=STYLESHEET HREF=Main.CSS>", {"Main.CSS"}},
      {"<link rel=\"stylesheet\" href=\"a.css?v=3\">", {"a.css"}},
      {"<link href = 'b.css' rel=stylesheet>", {"b.css"}},
      {"<link rel=stylesheet href = a.css>", {"a.css"}},
      {"<link rel=\"icon\" href=\"x.ico\">", {}},
      {"<link rel=\"alternate\" href=\"/feed\" title=\"print.css\">", {"/feed"}},
      {"<link rel=\"stylesheet\" type=\"text/css\">", {}},
      {"<link rel=stylesheet href=a.css?x=1>", {"a.css"}},
      {"<link href='a.css' rel=x.css><LINK HREF=\"a.css\" rel=\"x.css\">", {"a.css"}},
      {"<style>@import url(\"c.css\");</style>", {"c.css"}},
      {"<style>@import url(c.css);</style>", {"c.css"}},
      {"<style>@import url('c.css');</style>", {"'c.css'"}},
      {"<style>@IMPORT URL(c.css)</style>", {}},
      {"<link href=\"a.css\"><style>@import url(\"a.css\");</style>", {"a.css"}},
      {"<link href=\"data.css\"><style>@import url(a.css);</style>", {"data.css"}},
      {"<link href=\"x.css\"><style>@import url(y.css?v=1);</style>", {"x.css", "y.css"}},
      {"", {}},
      // Not addresses: nothing is recorded for them.
      {"<link href=\"\" rel=x.css><link href=\"#top\" rel=y.css>", {}},
      {"<link href=\"data:text/css,a\" rel=x.css>", {}},
      // Never closed: the scan ends.
      {"<link rel=stylesheet href=\"a.css", {}},
      {"<link href=\"a.css\" x.css><link href=\"b.css", {"a.css"}},
  };
  for (const auto& c : cases) {
    // Cleared before each case, because a text taken in an earlier case counts as a duplicate and
    // would be skipped, as the duplicate test below shows.
    state.Reset();
    const Texts addresses = Scan(ScanStylesheets, c.page);
    EXPECT_EQ(Written(), c.raw) << c.page;
    // One resolved address comes back per raw text, so the returned list and the written list have
    // the same length.
    EXPECT_EQ(addresses.size(), c.raw.size()) << c.page;
  }
}

TEST_F(ScanStylesheetsTest, ResolvesAgainstThePageOrItsBase) {
  EXPECT_EQ(Scan(ScanStylesheets, "<link href=\"a.css\"><link href=\"/s/b.css\">"),
            (Texts{"http://h.com/d/a.css", "http://h.com/s/b.css"}));
  state.Reset();
  state.baseAddress = "http://cdn.h.com/x/";
  EXPECT_EQ(Scan(ScanStylesheets, "<link href=\"a.css\">"), (Texts{"http://cdn.h.com/x/a.css"}));
}

TEST_F(ScanStylesheetsTest, DuplicatesSpanScannersAndDocuments) {
  Scan(ScanStylesheets, "<link href=\"a.css\">");
  // A script naming the same match text asks for nothing new; the reference is still its own.
  EXPECT_TRUE(Scan(ScanStylesheets, "w('<link href=\"A.CSS\">')").empty());
  // The match text differs from the first only in letter case, yet nothing is written for it, so
  // the duplicate check ignores case and spans separate scans.
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(AllWritten(), (Texts{"A.CSS"}));
}

TEST_F(ScanStylesheetsTest, GbkTextKeepsItsCharacters) {
  state.Reset(Stepping::Gbk);
  // "样式" in GBK is D1 F9 CA BD; C4 3E would end a tag in byte stepping but not in GBK.
  const std::string page = "<link title=\"\xD1\xF9\xCA\xBD\" href=\"\xD1\xF9.css\">";
  Scan(ScanStylesheets, page);
  EXPECT_EQ(Written(), (Texts{"\xD1\xF9.css"}));
}

}  // namespace
}  // namespace zandrel::testing
