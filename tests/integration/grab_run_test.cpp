// One grab run from start to end: the frame of status lines, the page saved byte for byte, the
// mapping log, failed pages, and a page handed over from the login window.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "integration/grab_fixture.h"

namespace zandrel::testing {
namespace {

const std::string kPhases =
    "#开始获取CSS文件地址，如果网页较大，请耐心等待！\r\n"
    "#开始获取JS文件地址，如果网页较大，请耐心等待！\r\n"
    "#开始获取IMG文件地址，如果网页较大，请耐心等待！\r\n"
    "#开始获取CSS背景图片地址，如果网页较大，请耐心等待！\r\n"
    "#开始获取SWF文件地址，如果网页较大，请耐心等待！\r\n"
    "#开始获取其它资源地址，如果网页较大，请耐心等待！\r\n"
    "#开始下载JS文件...\r\n"
    "#开始下载CSS文件...\r\n"
    "#开始下载CSS文件内载入的CSS文件...\r\n"
    "#开始下载IMG图片...\r\n"
    "#开始下载网页背景图片...\r\n"
    "#开始下载SWF文件...\r\n"
    "#开始下载其它资源文件...\r\n"
    "#开始下载CSS文件内背景图片...\r\n";

class GrabRunTest : public GrabTest {};

// A port on 127.0.0.1 that nothing listens on.
int UnusedLocalPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

TEST_F(GrabRunTest, FrameOfAPageWithoutReferences) {
  server.Serve("/a/index.html", "<html><body>plain</body></html>", "text/html");
  const std::string address = server.Url("/a/index.html");
  const GrabOutcome run = Grab(address);
  ASSERT_TRUE(run.saved);
  EXPECT_EQ(run.status,
            "程序开始运行...\r\n"
            "#开始下载网页： " +
                address +
                "\r\n"
                "#下载网页： " +
                address +
                " 完成！\r\n"
                "#开始下载其它网页文件：\r\n" +
                kPhases + "#开始本地化文件： " + PagePath() +
                "\r\n"
                "#所有本地化文件完成！\r\n"
                "#正在写出对应日志文本。。。\r\n"
                "#运行完成！\r\n\r\n\r\n");
  const std::string record =
      "源地址：" + address + "\r\n保存地址：" + PagePath() + "\r\n" + std::string(70, '-') + "\r\n";
  EXPECT_EQ(ReadFileBytes(dir.path() / "对应日志.txt"), record);
  // The second run replaces the file with its own records only.
  server.Serve("/b.html", "<p>b</p>", "text/html");
  Grab(server.Url("/b.html"));
  EXPECT_EQ(ReadFileBytes(dir.path() / "对应日志.txt"), "源地址：" + server.Url("/b.html") +
                                                            "\r\n保存地址：" + PagePath() + "\r\n" +
                                                            std::string(70, '-') + "\r\n");
  // Both transcripts stand one below the other in the status log.
  EXPECT_NE(status.Text().find("运行完成！\r\n\r\n\r\n程序开始运行...\r\n"), std::string::npos);
}

TEST_F(GrabRunTest, WithoutTheMappingLogAnExistingFileStays) {
  WriteFileBytes(dir.path() / "对应日志.txt", "earlier");
  server.Serve("/p.html", "<p>x</p>", "text/html");
  const GrabOutcome run = Grab(server.Url("/p.html"), SaveLayout::ByFileType, 1, false);
  EXPECT_EQ(run.status.find("正在写出对应日志文本"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir.path() / "对应日志.txt"), "earlier");
}

// The page is saved exactly as served, whatever its encoding; its lines are rewritten to CR LF
// only after that, so the served bytes here have none to change.
TEST_F(GrabRunTest, PageIsSavedByteForByte) {
  const struct {
    const char* name;
    std::string body;
  } pages[] = {
      {"utf8", "<html><meta charset=\"utf-8\"><p>中文页面</p></html>"},
      {"gbk", "<html><meta charset=\"gbk\"><p>\xD6\xD0\xCE\xC4</p></html>"},
      {"binary", std::string("\x89PNG\x00\xFF\xFE rest", 13)},
  };
  for (const auto& page : pages) {
    server.Serve(std::string("/") + page.name, page.body, "text/html");
    ASSERT_TRUE(Grab(server.Url(std::string("/") + page.name)).saved) << page.name;
    EXPECT_EQ(ReadFileBytes(PagePath()), page.body) << page.name;
  }
}

TEST_F(GrabRunTest, FailedPageLeavesTheEarlierFileAndSkipsThePipeline) {
  WriteFileBytes(dir.path() / "对应日志.txt", "earlier log");
  server.Serve("/ok.html", "<p>first</p>", "text/html");
  ASSERT_TRUE(Grab(server.Url("/ok.html")).saved);
  WriteFileBytes(dir.path() / "对应日志.txt", "earlier log");

  struct {
    std::string address;
    std::string reasonStart;
  } failures[] = {
      {server.Url("/missing.html"), "HTTP 404"},
      {"http://127.0.0.1:" + std::to_string(UnusedLocalPort()) + "/x.html", ""},
  };
  for (const auto& failure : failures) {
    const GrabOutcome run = Grab(failure.address);
    EXPECT_FALSE(run.saved);
    const std::string head = "程序开始运行...\r\n#开始下载网页： " + failure.address +
                             "\r\n#下载网页： " + failure.address + " 失败！（" +
                             failure.reasonStart;
    EXPECT_EQ(run.status.substr(0, head.size()), head) << run.status;
    EXPECT_NE(run.status.find("）\r\n#运行完成！\r\n\r\n\r\n"), std::string::npos) << run.status;
    EXPECT_EQ(run.status.find("开始下载其它网页文件"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(PagePath()), "<p>first</p>");
    EXPECT_EQ(ReadFileBytes(dir.path() / "对应日志.txt"), "earlier log");
  }
}

TEST_F(GrabRunTest, CapturedSourceIsSavedInItsDeclaredCharset) {
  const struct {
    std::string source;  // UTF-8, as the browser serialised it
    std::string saved;
  } cases[] = {
      {"<html><head><meta charset=\"gbk\"></head><body>中文</body></html>",
       "<html><head><meta charset=\"gbk\"></head><body>\xD6\xD0\xCE\xC4</body></html>"},
      {"<html><body>中文</body></html>", "<html><body>中文</body></html>"},
      {"<html><meta charset=\"utf-8\"><body>中文</body></html>",
       "<html><meta charset=\"utf-8\"><body>中文</body></html>"},
  };
  for (const auto& c : cases) {
    handOver.Offer(c.source, CapturedPage::Form::Utf8Text);
    const GrabOutcome run = Grab(server.Url("/signed-in.html"));
    EXPECT_TRUE(run.saved);
    EXPECT_EQ(ReadFileBytes(PagePath()), c.saved);
    EXPECT_FALSE(handOver.Offered());  // used by exactly one run
  }
  EXPECT_EQ(server.CountOf("/signed-in.html"), 0u);
}

// A capture handed over while a run that used the previous capture is still going waits for the
// next run: a run takes only the capture offered before it.
TEST_F(GrabRunTest, CaptureMadeDuringARunIsKeptForTheNextRun) {
  std::atomic<bool> release{false};
  std::atomic<bool> waiting{false};
  server.Handle("/slow.gif", [&](const RecordedRequest&) {
    waiting = true;
    for (int i = 0; i < 3000 && !release; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Response{200, {}, "GIF89a"};
  });
  handOver.Offer("<p>first</p><img src=\"slow.gif\">", CapturedPage::Form::Utf8Text);
  std::thread run([&] { Grab(server.Url("/signed-in.html")); });
  while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // What the login window does when a capture is finished.
  handOver.Offer("<p>second</p>", CapturedPage::Form::Utf8Text);
  release = true;
  run.join();
  EXPECT_EQ(ReadFileBytes(PagePath()).substr(0, 12), "<p>first</p>");
  EXPECT_TRUE(handOver.Offered());

  Grab(server.Url("/signed-in.html"));
  EXPECT_EQ(ReadFileBytes(PagePath()), "<p>second</p>");
  EXPECT_FALSE(handOver.Offered());
  EXPECT_EQ(server.CountOf("/signed-in.html"), 0u);
}

}  // namespace
}  // namespace zandrel::testing
