// Within a run every address is requested once, with one download at a time and with eight: an
// import cycle, an image and a Flash movie named twice, a missing image named twice. Their
// second downloads are still written, logged and reported as before.
#include <map>
#include <regex>

#include "integration/grab_fixture.h"

namespace zandrel::testing {
namespace {

const std::string kGif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);

class FetchOnceTest : public GrabTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    server.Serve("/f/index.html",
                 "<html><head><link rel=\"stylesheet\" href=\"css/a.css\"></head><body>\n"
                 "<img src=\"img/logo.gif\"> <img src=\"./img/logo.gif\">\n"
                 "<embed src=\"swf/movie.swf\"><param name=\"movie\" value=\"swf/movie.swf\">\n"
                 "<img src=\"img/gone.gif\"> <img src=\"img/../img/gone.gif\">\n"
                 "</body></html>\n");
    server.Serve("/f/css/a.css", "@import url(b.css);\n.a{background:url(../img/logo.gif)}\n");
    server.Serve("/f/css/b.css", "@import url(a.css);\n.b{background:url(../img/bg.gif)}\n");
    server.Serve("/f/img/logo.gif", kGif);
    server.Serve("/f/img/bg.gif", kGif);
    server.Serve("/f/swf/movie.swf", "FWS\x06movie");
    server.SetDelay(std::chrono::milliseconds(5));
  }
};

// The download lines of a transcript, in order, without the server's address.
std::vector<std::string> DownloadLinesWithout(const std::string& status, const std::string& base) {
  std::vector<std::string> lines = DownloadLines(status);
  for (std::string& text : lines) text.replace(text.find(base), base.size(), "");
  return lines;
}

TEST_P(FetchOnceTest, EveryAddressIsRequestedOnce) {
  const GrabOutcome run = Grab(server.Url("/f/index.html"), SaveLayout::ByFileType, GetParam());
  ASSERT_TRUE(run.saved) << run.status;

  std::map<std::string, int> counts;
  for (const RecordedRequest& request : server.Requests()) ++counts[request.path];
  EXPECT_EQ(counts, (std::map<std::string, int>{{"/f/index.html", 1},
                                                {"/f/css/a.css", 1},
                                                {"/f/css/b.css", 1},
                                                {"/f/img/logo.gif", 1},
                                                {"/f/img/bg.gif", 1},
                                                {"/f/img/gone.gif", 1},
                                                {"/f/swf/movie.swf", 1}}));

  EXPECT_EQ(DownloadLinesWithout(run.status, server.Url("")),
            (std::vector<std::string>{
                "/f/css/a.css 下载完成！",
                "/f/css/b.css 下载完成！",
                "/f/css/a.css 下载完成！",  // the import cycle comes back to a.css
                "/f/img/logo.gif 下载完成！",
                "/f/./img/logo.gif 下载完成！",
                "/f/img/gone.gif 下载失败！（HTTP 404）",
                "/f/img/../img/gone.gif 下载失败！（HTTP 404）",
                "/f/swf/movie.swf 下载完成！",
                "/f/swf/movie.swf 下载完成！",
                "/f/css/../img/logo.gif 下载完成！",
                "/f/css/../img/bg.gif 下载完成！",
            }))
      << run.status;
  EXPECT_EQ(Saved("images/logo.gif"), kGif);
  EXPECT_EQ(Saved("swf/movie.swf"), "FWS\x06movie");
  EXPECT_NE(Saved("css/a.css").find(".a{background:url("), std::string::npos);
  const std::regex record("源地址：[^\r]*/f/swf/movie.swf\r\n");
  EXPECT_EQ(std::distance(std::sregex_iterator(run.mapping.begin(), run.mapping.end(), record),
                          std::sregex_iterator()),
            2);
}

INSTANTIATE_TEST_SUITE_P(Jobs, FetchOnceTest, ::testing::Values(1, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Jobs"; });

// A file that names the page itself reuses the saved page.
TEST_F(GrabTest, AFileNamedLikeThePageReusesThePage) {
  server.Serve("/p/index.html", "<img src=\"index.html\"><img src=\"/p/index.html\">");
  for (int jobs : {1, 8}) {
    server.ClearRequests();
    const GrabOutcome run = Grab(server.Url("/p/index.html"), SaveLayout::ByFileType, jobs);
    ASSERT_TRUE(run.saved) << run.status;
    EXPECT_EQ(server.CountOf("/p/index.html"), 1u) << jobs;
    EXPECT_EQ(Saved("other/index.html"), "<img src=\"index.html\"><img src=\"/p/index.html\">");
  }
}

}  // namespace
}  // namespace zandrel::testing
