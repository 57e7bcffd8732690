// Whole runs in render mode against a local site whose page builds part of itself with scripts:
// the browser (through its companion program) loads the page first, the files it loaded are saved
// where the page's scripts look for them, and the copy passes the copy check in the form that fits
// the mode: served from its folder (render), from disk (snapshot). In both layouts.
#ifdef ZANDREL_RENDER_PATH

#include <cstdio>
#include <string>
#include <vector>

#include "app/companion_renderer.h"
#include "copy_check_exit.h"
#include "grab_fixture.h"
#include "support/scripted_site.h"
#include "support/shell_command.h"

namespace zandrel::testing {
namespace {

class RenderRunTest : public GrabTest, public ::testing::WithParamInterface<SaveLayout> {
 protected:
  GrabOutcome GrabRendered(RenderMode mode) {
    ServeScriptedSite(server);
    RenderPlan plan;
    plan.renderer = &renderer;
    plan.request.mode = mode;
    return Grab(server.Url("/index.html"), GetParam(), 1, false, plan);
  }

  CompanionRenderer renderer{ZANDREL_RENDER_PATH};
};

TEST_P(RenderRunTest, RenderedCopyWorksWhenServed) {
  const GrabOutcome outcome = GrabRendered(RenderMode::Record);
  ASSERT_TRUE(outcome.saved) << outcome.status;
  EXPECT_NE(outcome.status.find("#开始用浏览器加载网页...\r\n#浏览器加载完成：请求 "),
            std::string::npos)
      << outcome.status;
  const size_t browserStep = outcome.status.find("#开始下载浏览器加载的文件...\r\n");
  ASSERT_NE(browserStep, std::string::npos) << outcome.status;
  EXPECT_LT(outcome.status.find("#开始下载网页： "), browserStep);
  // What only the browser saw, saved where the page's scripts build their paths to.
  for (const char* file :
       {"data/intro.md", "mods/chart.js", "img/built-2.png", "fonts/shown.woff2"}) {
    EXPECT_TRUE(Exists(file)) << file << "\n" << outcome.status;
  }
  // The page file is the page as served.
  EXPECT_NE(Saved("index.html").find("<div id=\"content\">loading</div>"), std::string::npos);
  std::string out;
  EXPECT_EQ(CopyCheckExit(PagePath(), true, out), 0) << out;
}

// The page is not at the root of its site: what its scripts build from its address is found in
// the copy served from its folder, also a script the static run saved under its layout's name.
TEST_P(RenderRunTest, PageInAFolderFindsWhatItsScriptsBuildWhenServed) {
  ServeFolderScriptedSite(server);
  RenderPlan plan;
  plan.renderer = &renderer;
  plan.request.mode = RenderMode::Record;
  const GrabOutcome outcome = Grab(server.Url("/site/docs/index.html"), GetParam(), 1, false, plan);
  ASSERT_TRUE(outcome.saved) << outcome.status;
  for (const char* file :
       {"README.md", "data/views/main.json", "shared/logo.png", "js/lib/dep.js"}) {
    EXPECT_TRUE(Exists(file)) << file << "\n" << outcome.status;
  }
  EXPECT_EQ(Saved("js/lib/dep.js"), "window.depRuns = (window.depRuns || 0) + 1;\n");
  std::string out;
  EXPECT_EQ(CopyCheckExit(PagePath(), true, out), 0) << out << "\n" << outcome.status;
}

TEST_P(RenderRunTest, SnapshotWorksFromDisk) {
  const GrabOutcome outcome = GrabRendered(RenderMode::Snapshot);
  ASSERT_TRUE(outcome.saved) << outcome.status;
  const std::string page = Saved("index.html");
  EXPECT_NE(page.find("Fetched intro text"), std::string::npos) << page;
  EXPECT_NE(page.find("<p id=\"module\">module ran</p>"), std::string::npos);
  EXPECT_NE(page.find("src=\"images/canvas-1.png\""), std::string::npos) << page;
  EXPECT_EQ(Saved("images/canvas-1.png").rfind("\x89PNG", 0), 0u);
  EXPECT_EQ(page.find("hunter2"), std::string::npos);
  // No request was made for the canvas: it came from the browser.
  EXPECT_EQ(server.CountOf("/images/canvas-1.png"), 0u) << outcome.status;
  std::string out;
  EXPECT_EQ(CopyCheckExit(PagePath(), false, out), 0) << out;
}

TEST_P(RenderRunTest, BrowserThatCannotStartLeavesTheStaticRun) {
  ServeScriptedSite(server);
  CompanionRenderer missing(dir.Folder() + "no-such-program");
  RenderPlan plan;
  plan.renderer = &missing;
  plan.request.mode = RenderMode::Snapshot;
  const GrabOutcome outcome = Grab(server.Url("/index.html"), GetParam(), 1, false, plan);
  ASSERT_TRUE(outcome.saved);
  EXPECT_NE(
      outcome.status.find("#浏览器加载失败：浏览器无法启动（找不到 zandrel-render），按普通方式"
                          "继续\r\n#开始下载网页： "),
      std::string::npos)
      << outcome.status;
  EXPECT_EQ(outcome.status.find("开始下载浏览器加载的文件"), std::string::npos);
  EXPECT_NE(Saved("index.html").find("<div id=\"content\">loading</div>"), std::string::npos);
}

#ifdef ZANDREL_CLI_PATH
// zandrel-cli's exit status and standard output for the arguments (each quoted for the shell).
int RunCliRender(const std::vector<std::string>& arguments, std::string& out) {
  std::string command = ShellQuote(ZANDREL_CLI_PATH);
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  CommandResult run = RunShellCommand(command + " 2>/dev/null");
  out += run.out;
  return run.exitCode;
}

TEST(RenderCli, SnapshotFromTheCommandLine) {
  TestServer server;
  ServeScriptedSite(server);
  TempDir dir;
  std::string out;
  const int status = RunCliRender({"--render=snapshot", "--render-timeout", "15", "-o",
                                   dir.Folder() + "copy/", server.Url("/index.html")},
                                  out);
  // Saved; the icon the browser asked for is not on the site, so that one file may fail.
  EXPECT_TRUE(status == 0 || status == 3) << status << "\n" << out;
  EXPECT_NE(out.find("浏览器加载完成：请求 "), std::string::npos) << out;
  const std::string page = ReadFileBytes(dir.path() / "copy/index.html");
  EXPECT_NE(page.find("Fetched intro text"), std::string::npos) << out;
  EXPECT_EQ(ReadFileBytes(dir.path() / "copy/images/canvas-1.png").rfind("\x89PNG", 0), 0u);

  for (const char* wrong : {"--render=all", "--render-timeout=0"}) {
    std::string refused;
    EXPECT_EQ(RunCliRender({wrong, server.Url("/index.html")}, refused), 2) << wrong;
  }
}
#endif  // ZANDREL_CLI_PATH

INSTANTIATE_TEST_SUITE_P(BothLayouts, RenderRunTest,
                         ::testing::Values(SaveLayout::ByFileType, SaveLayout::ByPagePath));

}  // namespace
}  // namespace zandrel::testing

#endif  // ZANDREL_RENDER_PATH
