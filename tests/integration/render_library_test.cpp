// Render mode on pages whose libraries find their files at run time, in both layouts, served
// (--render) and from disk (--render=snapshot): names a script joins to a path it builds stay as
// written, a part a script loads from beside its own address is saved beside it, a font added
// through the font API is in the snapshot, a preloaded module is inert there, a stylesheet named
// by two spellings has one name from its folder on the server, and the browser's part of the
// downloads keeps to the budget of guesses.
#ifdef ZANDREL_RENDER_PATH

#include <regex>
#include <string>
#include <tuple>

#include "app/companion_renderer.h"
#include "copy_check_exit.h"
#include "grab_fixture.h"
#include "support/library_site.h"
#include "support/shell_command.h"

namespace zandrel::testing {
namespace {

class RenderLibraryTest : public GrabTest,
                          public ::testing::WithParamInterface<std::tuple<SaveLayout, RenderMode>> {
 protected:
  SaveLayout Layout() const { return std::get<0>(GetParam()); }
  RenderMode Mode() const { return std::get<1>(GetParam()); }
  bool ByType() const { return Layout() == SaveLayout::ByFileType; }

  GrabOutcome GrabRendered(const std::string& path) {
    RenderPlan plan;
    plan.renderer = &renderer;
    plan.request.mode = Mode();
    return Grab(server.Url(path), Layout(), 1, true, plan);
  }

  // The requests the run's own client sent (the browser's carry another user agent).
  size_t RunRequestsUnder(const std::string& folder) const {
    size_t count = 0;
    for (const RecordedRequest& request : server.Requests())
      count += request.path.starts_with(folder) &&
               request.Header("User-Agent").find("MSIE 6") != std::string::npos;
    return count;
  }

  TestServer cdn;
  CompanionRenderer renderer{ZANDREL_RENDER_PATH};
};

TEST_P(RenderLibraryTest, LibrariesFindTheirFilesInTheCopy) {
  ServeLibraryHost(cdn);
  ServeLibrarySite(server, cdn.Url(""));
  const GrabOutcome outcome = GrabRendered("/site/index.html");
  ASSERT_TRUE(outcome.saved) << outcome.status;
  const bool snapshot = Mode() == RenderMode::Snapshot;

  // The map script's quoted name was guessed beside the page and failed: it stays as written,
  // so that the folder the script takes from the stylesheet still leads to the saved image.
  const std::string map = Saved("js/map.js");
  EXPECT_NE(map.find("img.src = folder + \"marker-icon.png\";"), std::string::npos) << map;
  EXPECT_EQ(map.find(server.Url("/")), std::string::npos) << map;
  // The module's name, guessed against the page, failed too and stays; the file it makes its
  // address for is where the module looks.
  const std::string module = Saved("js/mod.js");
  EXPECT_NE(module.find("new URL(\"../img/logo.svg\", import.meta.url)"), std::string::npos)
      << module;
  EXPECT_TRUE(Exists("img/logo.svg")) << outcome.status;

  // The part the second host's script loads from beside its own address, beside the saved
  // script.
  const std::string script = ByType() ? "js/tex.js" : "es5/tex.js";
  const std::string part = ByType() ? "js/input/tex/color.js" : "es5/input/tex/color.js";
  EXPECT_TRUE(Exists(script)) << outcome.status;
  EXPECT_TRUE(Exists(part)) << outcome.status << outcome.mapping;
  EXPECT_NE(outcome.mapping.find(cdn.Url("/lib/es5/input/tex/color.js")), std::string::npos);
  // The same from a loader above the page's folder: its part beside the saved loader.
  EXPECT_TRUE(Exists(ByType() ? "js/parts/extra.js" : "parts/extra.js")) << outcome.status;

  // One stylesheet by two spellings: one name, from its folder on the server.
  EXPECT_TRUE(Exists(ByType() ? "css/imp.css" : "site/imp.css")) << outcome.status;
  EXPECT_FALSE(Exists("__")) << outcome.status;

  const std::string page = Saved("index.html");
  if (snapshot) {
    // The font added through the font API, written as a rule that names the saved font.
    const size_t font = page.find("@font-face { font-family: \"Added\"; src: url(\"");
    ASSERT_NE(font, std::string::npos) << page;
    const size_t name =
        font + std::string("@font-face { font-family: \"Added\"; src: url(\"").size();
    const std::string saved = page.substr(name, page.find('"', name) - name);
    EXPECT_TRUE(saved.ends_with("added.woff2") && Exists(saved)) << saved;
    // The preloaded module is inert, as the module itself.
    const size_t link = page.find("<link rel=\"x-inert\"");
    ASSERT_NE(link, std::string::npos) << page;
    EXPECT_NE(page.substr(link, page.find('>', link) - link).find("data-rel=\"modulepreload\""),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<p id=\"color\">color loaded</p>"), std::string::npos) << page;
    EXPECT_NE(page.find("<p id=\"extra\">extra loaded</p>"), std::string::npos) << page;
  }
  std::string out;
  EXPECT_EQ(CopyCheckExit(PagePath(), !snapshot, out), 0) << out << "\n" << outcome.status;
}

TEST_P(RenderLibraryTest, MissingFilesTheBrowserAskedForKeepToTheBudget) {
  constexpr int kImages = 300;
  ServeManyMissingImages(server, kImages);
  const GrabOutcome outcome = GrabRendered("/many/index.html");
  ASSERT_TRUE(outcome.saved) << outcome.status;
  // The images the browser saw fail are not asked for again; of the rest, 20 fail in a row and
  // the others are left out. (A snapshot holds the images that were in the document: the page's
  // own images, requested as such.)
  const bool snapshot = Mode() == RenderMode::Snapshot;
  EXPECT_LE(RunRequestsUnder(snapshot ? "/many/miss/b" : "/many/miss/"), 25u) << outcome.status;
  EXPECT_TRUE(std::regex_search(
      outcome.status,
      std::regex("#开始下载浏览器加载的文件...\r\n(#[^\r]*下载失败！[^\r]*\r\n){20}"
                 "#---->其余 1[0-9][0-9] 个地址未请求（已连续 20 个下载失败）\r\n")))
      << outcome.status;
}

std::string ParamName(const ::testing::TestParamInfo<std::tuple<SaveLayout, RenderMode>>& info) {
  return std::string(std::get<0>(info.param) == SaveLayout::ByFileType ? "ByType" : "ByPath") +
         (std::get<1>(info.param) == RenderMode::Snapshot ? "Snapshot" : "Served");
}

INSTANTIATE_TEST_SUITE_P(
    LayoutsAndModes, RenderLibraryTest,
    ::testing::Combine(::testing::Values(SaveLayout::ByFileType, SaveLayout::ByPagePath),
                       ::testing::Values(RenderMode::Record, RenderMode::Snapshot)),
    ParamName);

}  // namespace
}  // namespace zandrel::testing

#endif  // ZANDREL_RENDER_PATH
