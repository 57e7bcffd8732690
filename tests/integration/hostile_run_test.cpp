// A run whose files come from a server that breaks its answers: each broken file is a failure
// line, nothing of it is written, an earlier file of the same name stays, and the run goes on.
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

}  // namespace
}  // namespace zandrel::testing
