// A page with what breaks copies of real pages when names and failures are handled naively: fonts
// named with a query, two different style.css, one script named with two queries, a <pre> with
// blank lines, an image that fails, and links to the page itself and to another page. Grabbed
// over HTTP in both layouts: the saved files byte for byte, the download lines, the mapping log;
// then the copy opened by the copy check finds every file and loads nothing from the web but the
// address of the file that failed.
#include <cstdio>
#include <set>

#include "integration/grab_fixture.h"
#include "support/shell_command.h"

namespace zandrel::testing {
namespace {

const char kPage[] =
    "<html><head>\n"
    "<link rel=\"stylesheet\" href=\"a/style.css\">\n"
    "<link rel=\"stylesheet\" href=\"b/style.css\">\n"
    "</head><body>\n"
    "<h1 id=\"intro\"><i class=\"icon\">I</i></h1>\n"
    "<img src=\"thumb.php?id=2\"><img src=\"thumb.php?id=3\">\n"
    "<img src=\"img/gone.png\">\n"
    "<pre>line 1\n\n\nline 4</pre>\n\n\n"
    "<div class=\"box\">x</div>\n"
    "<a href=\"ch01.html#intro\">intro</a> <a href=\"ch02.html\">next</a>\n"
    "</body></html>\n";

const char kFontCss[] =
    "@font-face{font-family:icons;src:url(../fonts/icons.eot?#iefix) "
    "format(\"embedded-opentype\"),url(../fonts/icons.woff2?v=4.7.0) format(\"woff2\")}\n"
    ".icon{font-family:icons}\n";
const char kBoxCss[] = ".box{background:url(bg.png);width:9px;height:9px}\n";

std::vector<std::pair<std::string, std::string>> SiteFiles() {
  return {
      {"/s/ch01.html", kPage},   {"/s/a/style.css", kFontCss},  {"/s/b/style.css", kBoxCss},
      {"/s/thumb.php", "THUMB"}, {"/s/fonts/icons.eot", "EOT"}, {"/s/fonts/icons.woff2", "WOFF2"},
      {"/s/b/bg.png", "PNG-BG"},
  };
}

struct Layout {
  SaveLayout layout;
  // Every saved file but the page, with its bytes; {u} stands for the server.
  std::map<std::string, std::string> files;
  const char* page;
};

const Layout kByType{
    SaveLayout::ByFileType,
    {{"css/style.css",
      "@font-face{font-family:icons;src:url(../other/icons.eot#iefix) "
      "format(\"embedded-opentype\"),url(../other/icons.woff2) format(\"woff2\")}\r\n"
      ".icon{font-family:icons}\r\n"},
     {"css/style-2.css", ".box{background:url(../images/bg.png);width:9px;height:9px}\r\n"},
     {"other/thumb.php", "THUMB"},
     {"other/thumb-2.php", "THUMB"},
     {"other/icons.eot", "EOT"},
     {"other/icons.woff2", "WOFF2"},
     {"images/bg.png", "PNG-BG"}},
    "<html><head>\r\n"
    "<link rel=\"stylesheet\" href=\"css/style.css\">\r\n"
    "<link rel=\"stylesheet\" href=\"css/style-2.css\">\r\n"
    "</head><body>\r\n"
    "<h1 id=\"intro\"><i class=\"icon\">I</i></h1>\r\n"
    "<img src=\"other/thumb.php\"><img src=\"other/thumb-2.php\">\r\n"
    "<img src=\"{u}/s/img/gone.png\">\r\n"
    "<pre>line 1\r\n\r\n\r\nline 4</pre>\r\n"
    "<div class=\"box\">x</div>\r\n"
    "<a href=\"index.html#intro\">intro</a> <a href=\"{u}/s/ch02.html\">next</a>\r\n"
    "</body></html>\r\n"};

const Layout kByPath{
    SaveLayout::ByPagePath,
    {{"a/style.css",
      "@font-face{font-family:icons;src:url(../fonts/icons.eot#iefix) "
      "format(\"embedded-opentype\"),url(../fonts/icons.woff2) format(\"woff2\")}\r\n"
      ".icon{font-family:icons}\r\n"},
     {"b/style.css", ".box{background:url(../b/bg.png);width:9px;height:9px}\r\n"},
     {"s/thumb.php", "THUMB"},
     {"s/thumb-2.php", "THUMB"},
     {"fonts/icons.eot", "EOT"},
     {"fonts/icons.woff2", "WOFF2"},
     {"b/bg.png", "PNG-BG"}},
    "<html><head>\r\n"
    "<link rel=\"stylesheet\" href=\"a/style.css\">\r\n"
    "<link rel=\"stylesheet\" href=\"b/style.css\">\r\n"
    "</head><body>\r\n"
    "<h1 id=\"intro\"><i class=\"icon\">I</i></h1>\r\n"
    "<img src=\"s/thumb.php\"><img src=\"s/thumb-2.php\">\r\n"
    "<img src=\"{u}/s/img/gone.png\">\r\n"
    "<pre>line 1\r\n\r\n\r\nline 4</pre>\r\n"
    "<div class=\"box\">x</div>\r\n"
    "<a href=\"index.html#intro\">intro</a> <a href=\"{u}/s/ch02.html\">next</a>\r\n"
    "</body></html>\r\n"};

// Requested in this order, one at a time; the failed image is asked for once.
const std::vector<std::string> kDownloads = {
    "/s/a/style.css",
    "/s/b/style.css",
    "/s/thumb.php?id=2",
    "/s/thumb.php?id=3",
    "/s/img/gone.png",
    "/s/a/../fonts/icons.eot?#iefix",
    "/s/a/../fonts/icons.woff2?v=4.7.0",
    "/s/b/bg.png",
};

void PrintTo(const Layout& layout, std::ostream* out) {
  *out << (layout.layout == SaveLayout::ByFileType ? "by type" : "by path");
}

class RealPageTest : public GrabTest, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override {
    for (auto& [path, body] : SiteFiles()) server.Serve(path, body);
  }

  // Every file under the save folder but the page, relative to it, with its bytes.
  std::map<std::string, std::string> SavedFiles() const {
    std::map<std::string, std::string> tree;
    const auto root = dir.path() / "site";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      if (entry.is_regular_file() && entry.path().filename() != "index.html")
        tree[std::filesystem::relative(entry.path(), root).string()] = ReadFileBytes(entry.path());
    return tree;
  }
};

TEST_P(RealPageTest, NamesFailuresAndLinksMakeAWorkingCopy) {
  const Layout& layout = GetParam();
  const GrabOutcome run = Grab(server.Url("/s/ch01.html"), layout.layout);
  ASSERT_TRUE(run.saved) << run.status;
  const std::string u = server.Url("");

  EXPECT_EQ(Saved("index.html"), WithServer(layout.page, u));
  EXPECT_EQ(SavedFiles(), layout.files);

  std::vector<std::string> expected;
  for (const std::string& path : kDownloads)
    expected.push_back(u + path +
                       (path == "/s/img/gone.png" ? " 下载失败！（HTTP 404）" : " 下载完成！"));
  EXPECT_EQ(DownloadLines(run.status), expected);

  // The mapping log names each saved file under the name it was given; the failed image has none.
  std::vector<std::string> saved;
  for (const auto& [source, savePath] : MappingRecords(run.mapping))
    saved.push_back(savePath.substr(dir.Folder().size() + 5));
  std::set<std::string> named(saved.begin() + 1, saved.end());
  std::set<std::string> files;
  for (const auto& [name, bytes] : layout.files) files.insert(name);
  EXPECT_EQ(saved.size(), kDownloads.size());  // the page and seven files
  EXPECT_EQ(named, files);

#ifdef ZANDREL_CHECK_PATH
  // The copy in a browser with the web blocked: nothing is missing, and the only web load is the
  // image that could not be saved.
  const std::string report =
      RunShellCommand(ShellQuote(ZANDREL_CHECK_PATH) + " --json " +
                      ShellQuote(dir.Folder() + "site/index.html") + " 2>/dev/null")
          .out;
  EXPECT_EQ(report, "{\"missing\":[],\"web\":[\"" + u + "/s/img/gone.png\"]}\n");
#endif
}

INSTANTIATE_TEST_SUITE_P(Layouts, RealPageTest, ::testing::Values(kByType, kByPath),
                         [](const auto& info) {
                           return info.param.layout == SaveLayout::ByFileType ? "ByType" : "ByPath";
                         });

}  // namespace
}  // namespace zandrel::testing
