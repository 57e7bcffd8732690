// A script's references in the copy: the script is scanned as it was downloaded, and every
// reference in it to a file the run saved leads to that file, whoever found the file first. Here
// the page names img/c.gif in its markup and in an inline script before js/roll.js names it, and
// names thumb5.jpg before the script does; the script also names a stylesheet, so the page's
// references are rewritten in it.
#include <set>

#include "integration/grab_fixture.h"
#include "support/layouts.h"

namespace zandrel::testing {
namespace {

const std::string kGif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);

class ScriptStepTest : public GrabTest, public ::testing::WithParamInterface<SaveLayout> {
 protected:
  void SetUp() override {
    server.Serve("/s/index.html",
                 "<html><head><script src=\"js/roll.js\"></script>\n"
                 "<script>var preload = \"img/c.gif\";</script></head>\n"
                 "<body><img src=\"img/c.gif\"><img src=\"thumb5.jpg\"></body></html>\n");
    server.Serve("/s/js/roll.js",
                 "document.write('<link rel=\"stylesheet\" href=\"css/r.css\">');\n"
                 "var i = new Image();\n"
                 "i.src = \"img/c.gif\";\n"
                 "var t = \"thumb5.jpg\";\n");
    server.Serve("/s/css/r.css", ".r{color:red}\n");
    server.Serve("/s/img/c.gif", kGif);
    server.Serve("/s/thumb5.jpg", "JPEG");
  }

  // The text between `before` and the next `"` in a saved file.
  std::string QuotedAfter(const std::string& text, const std::string& before) {
    const size_t at = text.find(before);
    if (at == std::string::npos) return "(" + before + " not found)";
    const size_t start = at + before.size();
    return text.substr(start, text.find('"', start) - start);
  }
};

TEST_P(ScriptStepTest, AScriptsImagesLeadToTheSavedImages) {
  const GrabOutcome run = Grab(server.Url("/s/index.html"), GetParam());
  ASSERT_TRUE(run.saved) << run.status;

  // Nothing is asked for at an address the site does not have.
  const std::set<std::string> served = {"/s/index.html", "/s/js/roll.js", "/s/css/r.css",
                                        "/s/img/c.gif", "/s/thumb5.jpg"};
  for (const RecordedRequest& request : server.Requests())
    EXPECT_TRUE(served.count(request.path)) << request.path;
  EXPECT_EQ(run.status.find("下载失败"), std::string::npos) << run.status;

  // A script path resolves against the page, so each reference leads from the page's folder.
  const std::string script = Saved("js/roll.js");
  const std::string image = QuotedAfter(script, "i.src = \"");
  const std::string thumb = QuotedAfter(script, "var t = \"");
  const std::string stylesheet = QuotedAfter(script, "href=\"");
  EXPECT_EQ(Saved(image), kGif) << script;
  EXPECT_EQ(Saved(thumb), "JPEG") << script;
  EXPECT_EQ(Saved(stylesheet), ".r{color:red}\r\n") << script;
  // The page names the same files by the same names.
  const std::string page = Saved("index.html");
  EXPECT_NE(page.find("<img src=\"" + image + "\">"), std::string::npos) << page;
  EXPECT_NE(page.find("<img src=\"" + thumb + "\">"), std::string::npos) << page;
  if (GetParam() == SaveLayout::ByFileType) {
    EXPECT_EQ(image, "images/c.gif");
    EXPECT_EQ(thumb, "images/thumb5.jpg");
  } else {
    EXPECT_EQ(image, "img/c.gif");
    EXPECT_EQ(thumb, "s/thumb5.jpg");
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScriptStepTest, BothLayouts(), LayoutName);

}  // namespace
}  // namespace zandrel::testing
