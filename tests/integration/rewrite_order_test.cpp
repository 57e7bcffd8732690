// The rewriting at the end of a run: the page, then the stylesheets, then the scripts, in the
// status lines whatever runs beside what; and a file that the page names both as a stylesheet and
// as a script gets both rewrites.
#include <vector>

#include "integration/grab_fixture.h"
#include "support/layouts.h"

namespace zandrel::testing {
namespace {

class RewriteOrderTest : public GrabTest, public ::testing::WithParamInterface<SaveLayout> {};

// The files of the "开始本地化文件" lines, in order, as names below the page's folder.
std::vector<std::string> RewrittenFiles(const std::string& status, const std::string& folder) {
  const std::string marker = "#开始本地化文件： ";
  std::vector<std::string> files;
  for (size_t at = status.find(marker); at != std::string::npos; at = status.find(marker, at + 1)) {
    const size_t start = at + marker.size();
    std::string path = status.substr(start, status.find("\r\n", start) - start);
    if (path.starts_with(folder)) path.erase(0, folder.size());
    files.push_back(path);
  }
  return files;
}

TEST_P(RewriteOrderTest, PageThenStylesheetsThenScripts) {
  server.Serve("/r/index.html",
               "<html><head><script src=\"js/one.js\"></script>\n"
               "<link rel=\"stylesheet\" href=\"css/a.css\">\n"
               "<script src=\"js/two.js\"></script>\n"
               "<link rel=\"stylesheet\" href=\"css/b.css\"></head><body></body></html>\n");
  server.Serve("/r/css/a.css", ".a{background:url(gone/a.gif)}\n");
  server.Serve("/r/css/b.css", ".b{color:red}\n");
  server.Serve("/r/js/one.js", "var one = \"gone/one.gif\", ok = \"ok.gif\";\n");
  server.Serve("/r/ok.gif", "GIF89a");
  server.Serve("/r/js/two.js", "var two = 2;\n");
  const GrabOutcome run = Grab(server.Url("/r/index.html"), GetParam());
  ASSERT_TRUE(run.saved) << run.status;

  const std::string folder = dir.Folder() + "site/";
  const std::vector<std::string> expected =
      GetParam() == SaveLayout::ByFileType
          ? std::vector<std::string>{"index.html", "css/a.css", "css/b.css", "js/one.js",
                                     "js/two.js"}
          : std::vector<std::string>{"index.html", "css/a.css", "css/b.css", "js/one.js",
                                     "js/two.js"};
  EXPECT_EQ(RewrittenFiles(run.status, folder), expected) << run.status;
  const std::string done = "#所有本地化文件完成！\r\n";
  EXPECT_GT(run.status.find(done), run.status.rfind("#开始本地化文件： ")) << run.status;
  // Both kinds were rewritten: the stylesheet's missing image now leads to the web (from its own
  // folder), the script's saved image to its file; the script's missing one stays as written.
  EXPECT_NE(Saved(expected[1]).find("url(" + server.Url("/r/css/gone/a.gif") + ")"),
            std::string::npos)
      << Saved(expected[1]);
  const std::string okGif = GetParam() == SaveLayout::ByFileType ? "images/ok.gif" : "r/ok.gif";
  EXPECT_EQ(Saved(expected[3]), "var one = \"gone/one.gif\", ok = \"" + okGif + "\";\r\n");
}

TEST_P(RewriteOrderTest, AFileNamedAsStylesheetAndScriptGetsBothRewrites) {
  server.Serve("/r/index.html",
               "<html><head><link rel=\"stylesheet\" href=\"both.css\">\n"
               "<script src=\"both.css\"></script></head><body></body></html>\n");
  server.Serve("/r/both.css",
               ".a{background:url(gone/a.gif)}\n"
               "var b = \"gone/b.gif\", ok = \"ok.gif\";\n");
  server.Serve("/r/ok.gif", "GIF89a");
  const GrabOutcome run = Grab(server.Url("/r/index.html"), GetParam());
  ASSERT_TRUE(run.saved) << run.status;

  const std::string saved =
      Saved(GetParam() == SaveLayout::ByFileType ? "css/both.css" : "r/both.css");
  const std::string gone = server.Url("/r/gone/");
  EXPECT_NE(saved.find("url(" + gone + "a.gif)"), std::string::npos) << saved;
  const std::string okGif = GetParam() == SaveLayout::ByFileType ? "images/ok.gif" : "r/ok.gif";
  EXPECT_NE(saved.find("var b = \"gone/b.gif\", ok = \"" + okGif + "\";"), std::string::npos)
      << saved;
}

INSTANTIATE_TEST_SUITE_P(Layouts, RewriteOrderTest, BothLayouts(), LayoutName);

}  // namespace
}  // namespace zandrel::testing
