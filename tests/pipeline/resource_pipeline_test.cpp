// The resource pipeline over a fake fetcher: what it asks for, what the ledger says afterwards,
// and how the saved files reference each other, in both layouts.
#include "pipeline/resource_pipeline.h"

#include <gtest/gtest.h>

#include <map>

#include "app/job_operations.h"
#include "paths/request_address_of.h"
#include "support/layouts.h"
#include "support/table_run.h"

namespace zandrel::testing {
namespace {

constexpr const char* kPage =
    "<link rel=\"stylesheet\" href=\"css/s.css\">\n"
    "<script src=\"js/m.js\"></script>\n"
    "<img src=\"img/a.gif\"><img src=\"IMG/../img/a.gif\"><img src=\"HTTP://h.com/d/img/a.gif\">\n"
    "<img src=\"img/gone.gif\"><img src=\"x/logo.png\"><img src=\"y/logo.png\">\n";

class ResourcePipelineTest : public ::testing::TestWithParam<SaveLayout>, protected TableRun {
 protected:
  void SetUp() override {
    job.pageAddress = "http://h.com/d/p.html";
    job.pageSavePath = dir.Folder() + "index.html";
    job.layout = GetParam();
    ASSERT_TRUE(StartGrab(job));
    WriteFileBytes(dir.path() / "index.html", kPage);
    state.Reset();
    fetcher.bodies = {
        {"http://h.com/d/css/s.css", "b{background:url(../img/bg.gif)}"},
        // The script names a stylesheet, the page's image and one of its own, and a missing one.
        {"http://h.com/d/js/m.js",
         "w('<link href=\"css/t.css\">'); i.src = \"img/a.gif\"; j.src = \"img/c.gif\"; "
         "k.src = \"img/no.gif\";"},
        {"http://h.com/d/css/t.css", "t{}"},
        {"http://h.com/d/img/a.gif", "A"},
        // Asked for as the stylesheet resolves it (the HTTP client resolves the dot segments).
        {"http://h.com/d/css/../img/bg.gif", "BG"},
        {"http://h.com/d/img/c.gif", "C"},
        {"http://h.com/d/x/logo.png", "X"},
        {"http://h.com/d/y/logo.png", "Y"},
    };
  }
};

TEST_P(ResourcePipelineTest, FetchesEachFileOnceAndLinksTheCopyThroughTheLedger) {
  RunResourcePipeline(run);
  const bool byType = GetParam() == SaveLayout::ByFileType;

  std::map<std::string, int> once;
  for (const auto& [address, body] : fetcher.bodies) once[address] = 1;
  once["http://h.com/d/img/gone.gif"] = 1;
  once["http://h.com/d/img/no.gif"] = 1;
  EXPECT_EQ(fetcher.requests, once);

  // Each request address counts once: eight files saved, two failed.
  EXPECT_EQ(state.ledger.FilesSaved(), 8u);
  EXPECT_EQ(state.ledger.FilesFailed(), 2u);
  const DownloadLedger::Entry* x = state.ledger.Find(RequestAddressOf("http://h.com/d/x/logo.png"));
  const DownloadLedger::Entry* y = state.ledger.Find(RequestAddressOf("http://h.com/d/y/logo.png"));
  ASSERT_TRUE(x && y);
  EXPECT_EQ(x->name, byType ? "images/logo.png" : "x/logo.png");
  EXPECT_EQ(y->name, byType ? "images/logo-2.png" : "y/logo.png");

  const std::string a = byType ? "images/a.gif" : "img/a.gif";
  const std::string c = byType ? "images/c.gif" : "img/c.gif";
  const std::string t = byType ? "css/t.css" : "css/t.css";
  EXPECT_EQ(Saved("index.html"),
            "<link rel=\"stylesheet\" href=\"css/s.css\">\r\n"
            "<script src=\"js/m.js\"></script>\r\n"
            "<img src=\"" +
                a + "\"><img src=\"" + a + "\"><img src=\"" + a +
                "\">\r\n"
                "<img src=\"http://h.com/d/img/gone.gif\"><img src=\"" +
                x->name + "\"><img src=\"" + y->name + "\">\r\n");
  EXPECT_EQ(Saved("js/m.js"), "w('<link href=\"" + t + "\">'); i.src = \"" + a + "\"; j.src = \"" +
                                  c + "\"; k.src = \"img/no.gif\";");
  EXPECT_EQ(Saved(a), "A");
  EXPECT_EQ(Saved(c), "C");
  EXPECT_EQ(Saved("css/s.css"),
            std::string("b{background:url(../") + (byType ? "images" : "img") + "/bg.gif)}");
}

INSTANTIATE_TEST_SUITE_P(Layouts, ResourcePipelineTest, BothLayouts(), LayoutName);

}  // namespace
}  // namespace zandrel::testing
