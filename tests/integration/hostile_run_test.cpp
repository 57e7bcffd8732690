// Runs that meet what a hostile server or a shared save folder can do to them: broken answers,
// bodies beyond the run's limits or beyond the memory there is, links planted in the save folder.
// Each bad file is a failure line, nothing of it is written, and the run goes on to rewrite what
// it has.
#include <filesystem>

#include "integration/grab_fixture.h"
#include "support/raw_server.h"

namespace zandrel::testing {
namespace {

class HostileRunTest : public GrabTest {};

TEST_F(HostileRunTest, BrokenFilesLeaveNoTraceAndTheRunGoesOn) {
  RawServer broken([](RawConnection& connection) {
    connection.ReadRequestHead();
    // Promises 100 bytes, sends 10, then hangs up.
    connection.Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly ten..");
    connection.Close();
  });
  const std::string brokenUrl = broken.Url("/broken.gif");
  server.Serve("/index.html", "<img src=\"" + brokenUrl + "\"><img src=\"ok.gif\">", "text/html");
  server.Serve("/ok.gif", "GIF89a-ok");
  std::filesystem::create_directories(dir.path() / "site/images");
  WriteFileBytes(dir.path() / "site/images/broken.gif", "earlier");

  for (int jobs : {1, 8}) {
    const GrabOutcome run = Grab(server.Url("/index.html"), SaveLayout::ByFileType, jobs);
    ASSERT_TRUE(run.saved);
    EXPECT_NE(run.status.find("#" + brokenUrl + " 下载失败！（连接中断："), std::string::npos)
        << run.status;
    EXPECT_NE(run.status.find("#" + server.Url("/ok.gif") + " 下载完成！"), std::string::npos);
    EXPECT_NE(run.status.find("#运行完成！"), std::string::npos);
    EXPECT_EQ(Saved("images/broken.gif"), "earlier");
    EXPECT_EQ(Saved("images/ok.gif"), "GIF89a-ok");
    EXPECT_EQ(run.mapping.find("broken.gif"), std::string::npos);
    // The page keeps the address of the file it could not copy.
    EXPECT_NE(Saved("index.html").find(brokenUrl), std::string::npos);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      EXPECT_FALSE(entry.path().string().ends_with(".zandrel-part")) << entry.path();
  }
}

bool HasLine(const std::string& status, const std::string& line) {
  return status.find("#" + line + "\r\n") != std::string::npos;
}

// Each limit in turn: the files beyond it fail with the limit as the reason, the others are saved
// and the page names them by their local paths, and the run ends as usual.
TEST_F(HostileRunTest, FilesBeyondTheRunLimitsFailAndTheRunGoesOn) {
  const std::string pageText =
      "<img src=\"a.gif\"><img src=\"b.gif\"><img src=\"c.gif\"><img src=\"d.gif\">";
  server.Serve("/index.html", pageText, "text/html");
  server.Serve("/a.gif", std::string(600, 'a'));
  server.Serve("/b.gif", std::string(600, 'b'));
  server.Serve("/c.gif", std::string(100, 'c'));
  server.Serve("/d.gif", std::string(600, 'd'));
  const struct {
    const char* name;
    std::uint64_t maxFiles;
    std::uint64_t maxBytes;
    std::string failed;  // the files that fail, and the reason
    std::string reason;
  } kCases[] = {
      // The page counts: it and two images.
      {"files", 3, kDefaultMaxBytes, "cd", "超过本次运行的文件数上限 3"},
      // Room for the page and 700 bytes: a, then c, which is small enough.
      {"bytes", kDefaultMaxFiles, pageText.size() + 700, "bd",
       "超过本次运行的字节数上限 " + std::to_string(pageText.size() + 700) + " 字节"},
  };
  for (const auto& c : kCases) {
    for (int jobs : {1, 8}) {
      SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs));
      std::filesystem::remove_all(dir.path() / "site");
      job.maxFiles = c.maxFiles;
      job.maxBytes = c.maxBytes;
      const GrabOutcome run = Grab(server.Url("/index.html"), SaveLayout::ByFileType, jobs);
      ASSERT_TRUE(run.saved);
      const std::string page = Saved("index.html");
      for (const char file : std::string("abcd")) {
        const std::string name = std::string(1, file) + ".gif";
        const bool fails = c.failed.find(file) != std::string::npos;
        EXPECT_EQ(HasLine(run.status, server.Url("/" + name) + " 下载失败！（" + c.reason + "）"),
                  fails)
            << name;
        EXPECT_EQ(Exists("images/" + name), !fails) << name;
        // A file that was not saved is not named by a local path.
        EXPECT_EQ(page.find("images/" + name) != std::string::npos, !fails) << page;
      }
      EXPECT_TRUE(
          run.status.ends_with("#所有本地化文件完成！\r\n#正在写出对应日志文本。。。\r\n"
                               "#运行完成！\r\n\r\n\r\n"))
          << run.status;
    }
  }
}

// A body the memory cannot hold fails that one file; the run goes on.
TEST_F(HostileRunTest, BodyThatMakesAllocationFailIsAFailureLine) {
  server.Serve("/index.html", "<img src=\"big.gif\"><img src=\"ok.gif\">", "text/html");
  server.Serve("/big.gif", std::string(20000, 'x'));
  server.Serve("/ok.gif", "GIF89a-ok");
  http.beforeBodyGrows = [](std::uint64_t bytes) {
    if (bytes > 10000) throw std::bad_alloc();
  };
  for (int jobs : {1, 8}) {
    const GrabOutcome run = Grab(server.Url("/index.html"), SaveLayout::ByFileType, jobs);
    ASSERT_TRUE(run.saved);
    EXPECT_TRUE(HasLine(run.status, server.Url("/big.gif") + " 下载失败！（内存不足）"))
        << run.status;
    EXPECT_TRUE(HasLine(run.status, server.Url("/ok.gif") + " 下载完成！"));
    EXPECT_FALSE(Exists("images/big.gif"));
    EXPECT_TRUE(run.status.ends_with("#运行完成！\r\n\r\n\r\n"));
  }
}

// Links planted in a shared save folder, at a folder name and at the old temporary name: the run
// writes nothing outside the save folder and leaves every link's target as it was.
TEST_F(HostileRunTest, PlantedLinksInTheSaveFolderLeadNowhere) {
  const auto outside = dir.path() / "outside";
  std::filesystem::create_directories(outside);
  WriteFileBytes(outside / "a.gif", "target");
  const auto site = dir.path() / "site";
  std::filesystem::create_directories(site);
  std::filesystem::create_directory_symlink(outside, site / "images");
  std::filesystem::create_symlink(outside / "a.gif", site / "index.html.zandrel-part");
  std::filesystem::create_symlink(outside / "a.gif", site / "css");
  server.Serve("/index.html", "<img src=\"a.gif\"><link rel=\"stylesheet\" href=\"s.css\">",
               "text/html");
  server.Serve("/a.gif", "GIF89a-new");
  server.Serve("/s.css", "p{}");

  for (const SaveLayout layout : {SaveLayout::ByFileType, SaveLayout::ByPagePath}) {
    const GrabOutcome run = Grab(server.Url("/index.html"), layout, 8);
    ASSERT_TRUE(run.saved) << run.status;
    if (layout == SaveLayout::ByFileType) {
      EXPECT_TRUE(
          HasLine(run.status, server.Url("/a.gif") + " 下载失败！（文件夹是符号链接：images）"))
          << run.status;
      EXPECT_TRUE(
          HasLine(run.status, server.Url("/s.css") + " 下载失败！（文件夹是符号链接：css）"))
          << run.status;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(site / "index.html.zandrel-part"));
    EXPECT_EQ(ReadFileBytes(outside / "a.gif"), "target");
    std::vector<std::string> outsideFiles;
    for (const auto& entry : std::filesystem::directory_iterator(outside))
      outsideFiles.push_back(entry.path().filename().string());
    EXPECT_EQ(outsideFiles, std::vector<std::string>{"a.gif"});
  }
}

}  // namespace
}  // namespace zandrel::testing
