#include "scan/scan_fixture.h"
#include "scan/scanners.h"

namespace zandrel::testing {
namespace {

class ScanFlashMoviesTest : public ScanTest {};

TEST_F(ScanFlashMoviesTest, SrcAndValueMovies) {
  const struct {
    const char* page;
    Texts addresses;
    Texts raw;
  } cases[] = {
      {"<embed src=\"movie/intro.swf\" quality=\"high\">",
       {"http://h.com/d/movie/intro.swf"},
       {"movie/intro.swf"}},
      {"<param name=\"movie\" value=\"/flash/a.swf\">", {"http://h.com/d/flash/a.swf"}, {}},
      {"<param name=movie value=\"HTTP://x.com/a.swf\">", {"HTTP://x.com/a.swf"}, {}},
      {"<param name=movie value=\"https://x.com/a.swf\">", {"https://x.com/a.swf"}, {}},
      {"<object data=\"a.swf\"></object>", {}, {}},
      {"<embed src=a.swf>", {"http://h.com/d/a.swf"}, {"a.swf"}},
      {"<embed src=a.swf value=b>", {}, {}},
      {"<param name=\"flashvars\" value=\"skin=a.swf&amp;x=1\">",
       {"http://h.com/d/skin=a.swf&amp;x=1"},
       {}},
      {"<embed src=\"a.swf\"><embed src=\"a.swf\" loop=1>", {"http://h.com/d/a.swf"}, {"a.swf"}},
      {"<param name=\"movie\" value=\"a.swf\"><embed src=\"a.swf\">",
       {"http://h.com/d/a.swf", "http://h.com/d/a.swf"},
       {"a.swf"}},
      {"<p>no movies</p>", {}, {}},
      {"text.swf and <b", {}, {}},
      {"<embed src=\"a.swf", {}, {}},
  };
  // The run state is reset before each case, so a match taken in one case is not counted as seen
  // before in the next.
  for (const auto& c : cases) {
    state.Reset();
    EXPECT_EQ(Scan(ScanFlashMovies, c.page), c.addresses) << c.page;
    EXPECT_EQ(Written(), c.raw) << c.page;
  }
}

// Both scans share one run state, and the value that differs only in letter case counts as seen
// before, so the second scan asks for nothing.
TEST_F(ScanFlashMoviesTest, ValueMatchSeenBeforeIsNotAddedAgain) {
  Scan(ScanFlashMovies, "<param value=\"a.swf\">");
  EXPECT_TRUE(Scan(ScanFlashMovies, "<param value=\"A.SWF\">").empty());
}

}  // namespace
}  // namespace zandrel::testing
