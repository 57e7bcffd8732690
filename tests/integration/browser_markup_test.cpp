// A page written the way today's pages are: tags broken over lines, spaces around "=", string
// imports two deep, icons, preloads, media, srcset, lazy images, style attributes, an image a
// script names by its path, and links to other pages. Grabbed over HTTP in both layouts: the
// download lines in order, the phase lines, the rewritten page and stylesheets byte for byte,
// and the mapping log.

#include "integration/grab_fixture.h"

namespace zandrel::testing {
namespace {

const std::string kGif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);

const char kPage[] =
    "<html><head>\n"
    "<link\n  rel=\"stylesheet\"\n  href=\"css/main.css\">\n"
    "<LINK rel=icon href = \"img/favicon.ico\">\n"
    "<link rel=\"preload\" href=\"fonts/icons.woff2\" as=\"font\" crossorigin>\n"
    "<link rel=\"next\" href=\"ch02.html\">\n"
    "<style>\n@import \"css/print.css\" print;\n</style>\n"
    "<script\n  src=\"js/app.js\"></script>\n"
    "</head><body>\n"
    "<a href=\"ch02.html\">next</a> <a href=\"ch01.html#top\">top</a> <a href=\"#x\">x</a>\n"
    "<img\n  class=\"logo\"\n  src = \"img/logo.png\"\n  srcset=\"img/logo@2x.png 2x\">\n"
    "<video poster=\"media/poster.jpg\"><source src=\"media/clip.mp4\" type=\"video/mp4\">"
    "</video>\n"
    "<div data-src=\"img/lazy.jpg\" style=\"background-image:url('img/bg.jpg')\"></div>\n"
    "<form action=\"search.php\"><input type=\"image\" src=\"img/go.gif\"></form>\n"
    "<script>var sprite = \"img/sprite.png\";</script>\n"
    "</body></html>\n";

std::vector<std::pair<std::string, std::string>> SiteFiles() {
  return {
      {"/d/ch01.html", kPage},
      {"/d/css/main.css", "@import 'base.css';\n.a{background:url(../img/a.gif)}\n"},
      {"/d/css/base.css", "@import \"sub/deep.css\" screen;\n"},
      {"/d/css/sub/deep.css", ".d{background:url(d.gif)}\n"},
      {"/d/css/print.css", ".p{color:red}\n"},
      {"/d/js/app.js", "var icon = 'img/from-script.png';\n"},
      {"/d/img/favicon.ico", "ICO"},
      {"/d/fonts/icons.woff2", "wOF2"},
      {"/d/img/logo.png", "PNG1"},
      {"/d/img/logo@2x.png", "PNG2"},
      {"/d/media/poster.jpg", "JPG"},
      {"/d/media/clip.mp4", "MP4"},
      {"/d/img/lazy.jpg", "LAZY"},
      {"/d/img/bg.jpg", "BG"},
      {"/d/img/go.gif", kGif},
      {"/d/img/sprite.png", "SPRITE"},
      {"/d/img/from-script.png", "SCRIPTED"},
      {"/d/img/a.gif", kGif},
      {"/d/css/sub/d.gif", kGif},
  };
}

// The files in the order of the download lines, each with " 下载完成！" or "下载完成！" after
// the address as its phase writes it.
const std::vector<std::string> kDownloadOrder = {
    "/d/js/app.js",         "---->/d/img/from-script.png",
    "/d/css/main.css",      "/d/css/print.css",
    "/d/css/base.css",      "/d/css/sub/deep.css",
    "/d/img/logo.png",      "/d/img/favicon.ico",
    "/d/fonts/icons.woff2", "/d/media/clip.mp4",
    "/d/img/go.gif",        "/d/media/poster.jpg",
    "/d/img/logo@2x.png",   "/d/img/lazy.jpg",
    "/d/img/bg.jpg",        "/d/img/sprite.png",
    "/d/css/../img/a.gif",  "/d/css/sub/d.gif",
};

struct Layout {
  SaveLayout layout;
  std::map<std::string, std::string> localOf;  // served path -> saved file
  const char* page;                            // the saved page, with {u} for the server
  const char* mainCss;
  const char* baseCss;
};

const Layout kByType{
    SaveLayout::ByFileType,
    {{"/d/css/main.css", "css/main.css"},
     {"/d/css/base.css", "css/base.css"},
     {"/d/css/sub/deep.css", "css/deep.css"},
     {"/d/css/print.css", "css/print.css"},
     {"/d/js/app.js", "js/app.js"},
     {"/d/img/favicon.ico", "other/favicon.ico"},
     {"/d/fonts/icons.woff2", "other/icons.woff2"},
     {"/d/img/logo.png", "images/logo.png"},
     {"/d/img/logo@2x.png", "images/logo@2x.png"},
     {"/d/media/poster.jpg", "images/poster.jpg"},
     {"/d/media/clip.mp4", "other/clip.mp4"},
     {"/d/img/lazy.jpg", "images/lazy.jpg"},
     {"/d/img/bg.jpg", "images/bg.jpg"},
     {"/d/img/go.gif", "images/go.gif"},
     {"/d/img/sprite.png", "images/sprite.png"},
     {"/d/img/from-script.png", "images/from-script.png"},
     {"/d/img/a.gif", "images/a.gif"},
     {"/d/css/sub/d.gif", "images/d.gif"}},
    "<html><head>\r\n"
    "<link\r\n  rel=\"stylesheet\"\r\n  href=\"css/main.css\">\r\n"
    "<LINK rel=icon href = \"other/favicon.ico\">\r\n"
    "<link rel=\"preload\" href=\"other/icons.woff2\" as=\"font\">\r\n"
    "<link rel=\"next\" href=\"{u}/d/ch02.html\">\r\n"
    "<style>\r\n@import \"css/print.css\" print;\r\n</style>\r\n"
    "<script\r\n  src=\"js/app.js\"></script>\r\n"
    "</head><body>\r\n"
    "<a href=\"{u}/d/ch02.html\">next</a> <a href=\"index.html#top\">top</a> <a "
    "href=\"#x\">x</a>\r\n"
    "<img\r\n  class=\"logo\"\r\n  src = \"images/logo.png\"\r\n  srcset=\"images/logo@2x.png "
    "2x\">\r\n"
    "<video poster=\"images/poster.jpg\"><source src=\"other/clip.mp4\" type=\"video/mp4\">"
    "</video>\r\n"
    "<div data-src=\"images/lazy.jpg\" style=\"background-image:url('images/bg.jpg')\"></div>\r\n"
    "<form action=\"{u}/d/search.php\"><input type=\"image\" src=\"images/go.gif\"></form>\r\n"
    "<script>var sprite = \"images/sprite.png\";</script>\r\n"
    "</body></html>\r\n",
    "@import '../css/base.css';\r\n.a{background:url(../images/a.gif)}\r\n",
    "@import \"../css/deep.css\" screen;\r\n"};

const Layout kByPath{
    SaveLayout::ByPagePath,
    {{"/d/css/main.css", "css/main.css"},
     {"/d/css/base.css", "css/base.css"},
     {"/d/css/sub/deep.css", "sub/deep.css"},
     {"/d/css/print.css", "css/print.css"},
     {"/d/js/app.js", "js/app.js"},
     {"/d/img/favicon.ico", "img/favicon.ico"},
     {"/d/fonts/icons.woff2", "fonts/icons.woff2"},
     {"/d/img/logo.png", "img/logo.png"},
     {"/d/img/logo@2x.png", "img/logo@2x.png"},
     {"/d/media/poster.jpg", "media/poster.jpg"},
     {"/d/media/clip.mp4", "media/clip.mp4"},
     {"/d/img/lazy.jpg", "img/lazy.jpg"},
     {"/d/img/bg.jpg", "img/bg.jpg"},
     {"/d/img/go.gif", "img/go.gif"},
     {"/d/img/sprite.png", "img/sprite.png"},
     {"/d/img/from-script.png", "img/from-script.png"},
     {"/d/img/a.gif", "img/a.gif"},
     {"/d/css/sub/d.gif", "sub/d.gif"}},
    "<html><head>\r\n"
    "<link\r\n  rel=\"stylesheet\"\r\n  href=\"css/main.css\">\r\n"
    "<LINK rel=icon href = \"img/favicon.ico\">\r\n"
    "<link rel=\"preload\" href=\"fonts/icons.woff2\" as=\"font\">\r\n"
    "<link rel=\"next\" href=\"{u}/d/ch02.html\">\r\n"
    "<style>\r\n@import \"css/print.css\" print;\r\n</style>\r\n"
    "<script\r\n  src=\"js/app.js\"></script>\r\n"
    "</head><body>\r\n"
    "<a href=\"{u}/d/ch02.html\">next</a> <a href=\"index.html#top\">top</a> <a "
    "href=\"#x\">x</a>\r\n"
    "<img\r\n  class=\"logo\"\r\n  src = \"img/logo.png\"\r\n  srcset=\"img/logo@2x.png 2x\">\r\n"
    "<video poster=\"media/poster.jpg\"><source src=\"media/clip.mp4\" type=\"video/mp4\">"
    "</video>\r\n"
    "<div data-src=\"img/lazy.jpg\" style=\"background-image:url('img/bg.jpg')\"></div>\r\n"
    "<form action=\"{u}/d/search.php\"><input type=\"image\" src=\"img/go.gif\"></form>\r\n"
    "<script>var sprite = \"img/sprite.png\";</script>\r\n"
    "</body></html>\r\n",
    "@import '../css/base.css';\r\n.a{background:url(../img/a.gif)}\r\n",
    "@import \"../sub/deep.css\" screen;\r\n"};

void PrintTo(const Layout& layout, std::ostream* out) {
  *out << (layout.layout == SaveLayout::ByFileType ? "by type" : "by path");
}

class BrowserMarkupTest : public GrabTest, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override {
    for (auto& [path, body] : SiteFiles()) server.Serve(path, body);
  }
};

TEST_P(BrowserMarkupTest, EveryFileIsSavedAndReferencedLocally) {
  const Layout& layout = GetParam();
  const GrabOutcome run = Grab(server.Url("/d/ch01.html"), layout.layout);
  ASSERT_TRUE(run.saved) << run.status;
  const std::string u = server.Url("");

  // Every download line, in the order of the phases.
  std::vector<std::string> expected;
  for (const std::string& entry : kDownloadOrder)
    expected.push_back(entry.starts_with("---->") ? "---->" + u + entry.substr(5) + "下载完成！"
                                                  : u + entry + " 下载完成！");
  EXPECT_EQ(DownloadLines(run.status), expected);

  // The two lines of the other resources, where they belong.
  EXPECT_NE(run.status.find("#开始获取SWF文件地址，如果网页较大，请耐心等待！\r\n"
                            "#开始获取其它资源地址，如果网页较大，请耐心等待！\r\n"
                            "#开始下载JS文件...\r\n"),
            std::string::npos);
  EXPECT_NE(run.status.find("#开始下载SWF文件...\r\n#开始下载其它资源文件...\r\n#" + u +
                            "/d/img/favicon.ico 下载完成！\r\n"),
            std::string::npos);
  EXPECT_NE(
      run.status.find(u + "/d/img/sprite.png 下载完成！\r\n#开始下载CSS文件内背景图片...\r\n"),
      std::string::npos);

  // The files, the page and the stylesheets byte for byte.
  const auto served = SiteFiles();
  for (const auto& [path, local] : layout.localOf) {
    const auto it = std::find_if(served.begin(), served.end(),
                                 [&](const auto& file) { return file.first == path; });
    ASSERT_TRUE(Exists(local)) << local;
    if (!local.ends_with(".css") && !local.ends_with(".js")) {
      EXPECT_EQ(Saved(local), it->second) << local;
    }
  }
  EXPECT_EQ(Saved("index.html"), WithServer(layout.page, u));
  EXPECT_EQ(Saved("css/main.css"), layout.mainCss);
  EXPECT_EQ(Saved("css/base.css"), layout.baseCss);
  EXPECT_EQ(Saved("js/app.js"), std::string("var icon = '") +
                                    (layout.layout == SaveLayout::ByFileType ? "images" : "img") +
                                    "/from-script.png';\r\n");

  // The mapping log: the page, then every file in the order of the download lines.
  const auto records = MappingRecords(run.mapping);
  ASSERT_EQ(records.size(), kDownloadOrder.size() + 1);
  EXPECT_EQ(records[0].first, u + "/d/ch01.html");
  for (size_t k = 0; k < kDownloadOrder.size(); ++k) {
    std::string path = kDownloadOrder[k];
    if (path.starts_with("---->")) path = path.substr(5);
    EXPECT_EQ(records[k + 1].first, u + path);
    const std::string resolved = path == "/d/css/../img/a.gif" ? "/d/img/a.gif" : path;
    EXPECT_EQ(records[k + 1].second, dir.Folder() + "site/" + layout.localOf.at(resolved));
  }
}

TEST_P(BrowserMarkupTest, OneOrEightDownloadsAtOnceGiveTheSameCopy) {
  const Layout& layout = GetParam();
  const GrabOutcome one = Grab(server.Url("/d/ch01.html"), layout.layout, 1);
  const std::string pageOne = Saved("index.html");
  std::filesystem::remove_all(dir.path() / "site");
  server.SetDelay(std::chrono::milliseconds(5));
  const GrabOutcome eight = Grab(server.Url("/d/ch01.html"), layout.layout, 8);
  EXPECT_EQ(eight.status, one.status);
  EXPECT_EQ(eight.mapping, one.mapping);
  EXPECT_EQ(Saved("index.html"), pageOne);
  for (const auto& [path, local] : layout.localOf) EXPECT_TRUE(Exists(local)) << local;
}

INSTANTIATE_TEST_SUITE_P(Layouts, BrowserMarkupTest, ::testing::Values(kByType, kByPath),
                         [](const auto& info) {
                           return info.param.layout == SaveLayout::ByFileType ? "ByType" : "ByPath";
                         });

}  // namespace
}  // namespace zandrel::testing
