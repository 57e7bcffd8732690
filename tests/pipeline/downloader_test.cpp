#include "pipeline/downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/job_operations.h"
#include "support/table_run.h"

namespace zandrel::testing {
namespace {

class DownloaderTest : public ::testing::Test, protected TableRun {
 protected:
  void SetUp() override {
    job.pageAddress = "http://h.com/d/p.html";
    job.pageDirectoryAddress = "http://h.com/d/";
    job.pageSavePath = dir.Folder() + "index.html";
    job.layout = SaveLayout::ByPagePath;
    UpdateSaveFolder(job);
    state.Reset();
    fetcher.bodies = {{"http://h.com/d/img/a.gif", "GIF-A"}, {"http://h.com/d/js/s.js", "S();"}};
  }
  Downloader downloader{run};
};

TEST_F(DownloaderTest, ASecondDownloadReusesTheSavedFileOrTheFailure) {
  EXPECT_TRUE(downloader.Download("http://h.com/d/img/a.gif", DownloadForm::Plain, "", " ").ok);
  // The same file named another way: saved again where that name puts it, not requested.
  const Downloaded again =
      downloader.Download("http://h.com/d/x/../img/a.gif#top", DownloadForm::Stylesheet, "", " ");
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.text, "GIF-A");
  EXPECT_EQ(Saved("img/a.gif"), "GIF-A");
  EXPECT_FALSE(downloader.Download("http://h.com/d/img/gone.gif", DownloadForm::Plain, "", " ").ok);
  EXPECT_FALSE(
      downloader.Download("http://h.com/d/img/./gone.gif", DownloadForm::Plain, "", " ").ok);

  EXPECT_EQ(fetcher.requests, (std::map<std::string, int>{{"http://h.com/d/img/a.gif", 1},
                                                          {"http://h.com/d/img/gone.gif", 1}}));
  EXPECT_NE(status.Text().find("#http://h.com/d/img/./gone.gif 下载失败！（HTTP 404）\r\n"),
            std::string::npos)
      << status.Text();
  EXPECT_EQ(mapping.Text().find("源地址：http://h.com/d/x/../img/a.gif#top") == std::string::npos,
            false);
}

// A saved file that something else wrote over is not taken for the address's bytes.
TEST_F(DownloaderTest, AFileWrittenOverSinceIsFetchedAgain) {
  ASSERT_TRUE(downloader.Download("http://h.com/d/img/a.gif", DownloadForm::Plain, "", " ").ok);
  WriteFileBytes(dir.path() / "img/a.gif", "OTHER");
  EXPECT_EQ(downloader.Download("http://h.com/d/img/a.gif", DownloadForm::Stylesheet, "", " ").text,
            "GIF-A");
  EXPECT_EQ(fetcher.requests["http://h.com/d/img/a.gif"], 2);
  EXPECT_EQ(Saved("img/a.gif"), "GIF-A");
}

// A second download of a script (a preload of it) gives its bytes again from the saved file,
// without a request, and writes nothing.
TEST_F(DownloaderTest, AScriptNamedTwiceGivesItsBytesAgain) {
  const Downloaded script =
      downloader.Download("http://h.com/d/js/s.js", DownloadForm::Script, "", " ");
  EXPECT_EQ(script.bytes, "S();");
  const auto before = FileFingerprint::Of(script.diskPath);
  EXPECT_EQ(downloader.Download("http://h.com/d/js/./s.js", DownloadForm::Script, "", " ").bytes,
            "S();");
  EXPECT_EQ(FileFingerprint::Of(script.diskPath), before);
  EXPECT_EQ(fetcher.requests["http://h.com/d/js/s.js"], 1);
  EXPECT_EQ(state.FilesSaved(), 1u);
}

}  // namespace
}  // namespace zandrel::testing
