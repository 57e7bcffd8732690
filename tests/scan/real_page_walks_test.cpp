// Every one-pass walk of the scans and of the rewriting takes its one-pass way on ordinary and
// real pages: a walk that gave up on them (and took its literal loop, quadratic on large texts)
// fails here.
#include <gtest/gtest.h>

#include "encoding/meta_tag_walk.h"
#include "rewrite/replacement_pass.h"
#include "scan/movie_tag_walk.h"
#include "scan/scanners.h"
#include "support/real_shaped.h"
#include "text/block_walk.h"

namespace zandrel {
namespace {

// A hand-written page that holds each kind of reference the scanners look for, plus a comment
// block and a meta charset tag.
const std::string kOrdinaryPage =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
    "<link rel=\"stylesheet\" href=\"css/main.css\"><script src=\"js/app.js\"></script>\n"
    "<style>.hero{background:url(img/hero.gif)}</style></head>\n"
    "<body background=\"img/bg.gif\"><!-- banner --><img src=\"img/logo.gif\">\n"
    "<embed src=\"swf/movie.swf\"><param name=\"movie\" value=\"swf/movie.swf\">\n"
    "<table background=\"img/t.gif\"><tr><td><img src='img/a.gif'></td></tr></table>\n"
    "</body></html>\n";

// page is a reference, so each case must name a string that outlives the test; both pages used are
// namespace-scope constants.
struct PageCase {
  const char* name;
  const std::string& page;
};

class RealPageWalks : public ::testing::TestWithParam<PageCase> {};

TEST_P(RealPageWalks, ThePageScansAndTheRewritingGoOverThePageOnce) {
  const std::string& page = GetParam().page;
  GrabJob job;
  job.pageAddress = "http://127.0.0.1/d/index.html";
  job.pageDirectoryAddress = "http://127.0.0.1/d/";
  // Each stepping gets fresh run state, so seen matches and walk counts do not carry over from the
  // other.
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk}) {
    RunState state;
    state.Reset(mode);
    ScanContext scan{job, state};
    // Comment blocks are taken out first, and the scanners see only the rest; the walk counts go
    // into state.walkStats.
    const std::string text = TakeBlocks(page, "<!--", "-->", mode, &state.walkStats).rest;
    FoundReferences found;
    // Only references new to the run are kept, so the replacement list below has no repeated
    // entries.
    for (auto scanner :
         {ScanStylesheets, ScanScripts, ScanImages, ScanPageBackgrounds, ScanFlashMovies})
      for (FoundReference& reference : scanner(text, scan))
        if (!reference.seenBefore) found.push_back(std::move(reference));
    EXPECT_GE(found.size(), 8u);
    // No walk fell back to its literal loop, and the block taking and the five scanners ran at
    // least ten one-pass walks between them.
    EXPECT_EQ(state.walkStats.literal, 0);
    EXPECT_GE(state.walkStats.fast, 10);

    // The rewriting, movie-tag and meta-tag walks count apart from the scans, so exactly three
    // fast walks can be expected, one for each.
    WalkStats others;
    std::vector<Replacement> entries;
    // References with nothing written, such as movies named by value=, give no replacement.
    for (const FoundReference& reference : found)
      if (!reference.written.empty())
        entries.push_back({reference.written, "local/" + reference.written});
    ApplyReplacements(page, entries, mode, &others);
    MovieTagsOf(text, mode, &others);
    int tags = 0;
    // The callback counts each meta tag it is handed, and its return turns true only after the
    // eighth.
    WalkMetaTags(
        page, [&tags](const std::string&) { return ++tags > 8; }, &others);
    EXPECT_GT(tags, 0);
    EXPECT_EQ(others.fast, 3);
    EXPECT_EQ(others.literal, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, RealPageWalks,
                         ::testing::Values(PageCase{"Ordinary", kOrdinaryPage},
                                           PageCase{"Dashboard", testing::kDashboardPage}),
                         [](const auto& info) { return std::string(info.param.name); });

// The import resolves against the stylesheet's folder css/, not the page's directory. The two
// scans together run four one-pass walks and no literal loop.
TEST(RealStylesheetWalks, BothStylesheetScansGoOverAMinifiedStylesheetOnce) {
  GrabJob job;
  job.pageAddress = "http://127.0.0.1/d/index.html";
  job.pageDirectoryAddress = "http://127.0.0.1/d/";
  RunState state;
  // The state is not reset, so it holds the default stepping and an empty set of seen matches.
  ScanContext scan{job, state};
  const std::string address = "http://127.0.0.1/d/css/theme.min.css";
  const ResourceList imports =
      AddressesToFetch(ScanStylesheetImports(testing::kMinifiedStylesheet, address, scan));
  const ResourceList images =
      AddressesToFetch(ScanStylesheetImages(testing::kMinifiedStylesheet, address, scan));
  EXPECT_EQ(imports, (ResourceList{"http://127.0.0.1/d/css/fonts/inter.css"}));
  EXPECT_GE(images.size(), 6u);
  EXPECT_EQ(state.walkStats.literal, 0);
  EXPECT_EQ(state.walkStats.fast, 4);
}

}  // namespace
}  // namespace zandrel
