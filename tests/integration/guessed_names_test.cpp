// Names in stylesheets and scripts are guesses with a budget: once 20 in a row have failed, the
// rest of that stylesheet's or script's (or page's script block's) names are not requested, one
// line stands for them and the copy keeps their absolute addresses. A name that downloads resets
// the count; a sheet whose images all exist is saved whole. With one download at a time and with
// eight.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "integration/grab_fixture.h"

namespace zandrel::testing {
namespace {

const std::string kPng("\x89PNG\r\n\x1a\n-image", 14);

// `count` names "<folder>/<prefix>NNN.png" starting at `first`, each written by `form` ("%s" is
// the name).
std::string Names(const std::string& form, const std::string& folder, int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", i);
    std::string line = form;
    line.replace(line.find("%s"), 2, folder + "/n" + number + ".png");
    text += line;
  }
  return text;
}

struct GuessCase {
  const char* name;
  std::string page;  // the page's head
  std::map<std::string, std::string> files;
  size_t failingRequests;                 // requests of names that do not exist
  std::vector<std::string> notRequested;  // the lines for the names left out
};

std::vector<GuessCase> Cases() {
  const std::string script = "<script src=\"app.js\"></script>";
  const std::string sheet = "<link rel=\"stylesheet\" href=\"sheet.css\">";
  const std::string quoted = "icons.push(\"%s\");\n";
  const std::string url = ".e{background:url(%s)}\n";
  std::vector<GuessCase> cases;
  cases.push_back({"script of 400 missing images",
                   script,
                   {{"/g/app.js", Names(quoted, "miss", 0, 400)}},
                   20,
                   {"---->其余 380 个地址未请求（已连续 20 个下载失败）"}});
  cases.push_back({"the page's own script block of 400 missing images",
                   "<script>" + Names(quoted, "miss", 0, 400) + "</script>",
                   {},
                   20,
                   {"---->其余 380 个地址未请求（已连续 20 个下载失败）"}});
  cases.push_back({"stylesheet of 300 missing images",
                   sheet,
                   {{"/g/sheet.css", Names(url, "miss", 0, 300)}},
                   20,
                   {"---->其余 280 个地址未请求（已连续 20 个下载失败）"}});
  // 15 fail, one downloads, then 20 more fail before the rest is left out.
  cases.push_back({"a name that downloads resets the count",
                   script + sheet,
                   {{"/g/app.js", Names(quoted, "miss", 0, 15) + Names(quoted, "img", 0, 1) +
                                      Names(quoted, "miss", 15, 400)},
                    {"/g/sheet.css", Names(url, "img", 1, 1) + Names(url, "miss", 500, 19) +
                                         Names(url, "img", 2, 1) + Names(url, "miss", 600, 40)},
                    {"/g/img/n000.png", kPng},
                    {"/g/img/n001.png", kPng},
                    {"/g/img/n002.png", kPng}},
                   15 + 20 + 19 + 20,
                   {"---->其余 380 个地址未请求（已连续 20 个下载失败）",
                    "---->其余 20 个地址未请求（已连续 20 个下载失败）"}});
  GuessCase sprite{"sprite sheet of 300 images that exist",
                   sheet,
                   {{"/g/sheet.css", Names(url, "img", 0, 300)}},
                   0,
                   {}};
  for (int i = 0; i < 300; ++i) sprite.files[Names("/g/%s", "img", i, 1)] = kPng;
  cases.push_back(sprite);
  return cases;
}

// A case of Cases() and the jobs of the run.
class GuessedNamesTest : public GrabTest,
                         public ::testing::WithParamInterface<std::tuple<size_t, int>> {};

TEST_P(GuessedNamesTest, FailedGuessesStopAfterTwentyInARow) {
  const auto [index, jobs] = GetParam();
  const GuessCase c = Cases()[index];
  SCOPED_TRACE(c.name);
  server.Serve("/g/index.html", "<html><head>" + c.page + "</head><body>page</body></html>",
               "text/html");
  std::vector<std::string> existing;
  for (const auto& [path, body] : c.files) {
    server.Serve(path, body);
    if (path.starts_with("/g/img/")) existing.push_back(path.substr(7));
  }
  const GrabOutcome run = Grab(server.Url("/g/index.html"), SaveLayout::ByFileType, jobs);
  ASSERT_TRUE(run.saved) << run.status;

  size_t failing = 0, images = 0;
  for (const RecordedRequest& request : server.Requests()) {
    failing += request.path.starts_with("/g/miss/");
    images += request.path.starts_with("/g/img/");
  }
  EXPECT_EQ(failing, c.failingRequests);
  EXPECT_EQ(images, existing.size());
  for (const std::string& name : existing) EXPECT_TRUE(Exists("images/" + name)) << name;

  std::vector<std::string> lines;
  for (size_t at = run.status.find("#---->其余 "); at != std::string::npos;
       at = run.status.find("#---->其余 ", at + 1))
    lines.push_back(run.status.substr(at + 1, run.status.find("\r\n", at) - at - 1));
  EXPECT_EQ(lines, c.notRequested);

  // Every missing name, requested or not, becomes an absolute address in a stylesheet; in a
  // script (and the page's script blocks) it stays as written, where a path the script builds at
  // run time may still lead to it.
  std::map<std::string, std::string> texts = c.files;
  texts["/g/index.html"] = c.page;
  for (const auto& [path, text] : texts) {
    if (path.starts_with("/g/img/")) continue;
    const bool stylesheet = path.ends_with(".css");
    const std::string saved = Saved(path.ends_with(".js") ? "js/app.js"
                                    : stylesheet          ? "css/sheet.css"
                                                          : "index.html");
    for (size_t at = text.find("miss/"); at != std::string::npos; at = text.find("miss/", at + 1)) {
      const std::string name = text.substr(at, 13);
      EXPECT_EQ(saved.find(server.Url("/g/" + name)) != std::string::npos, stylesheet) << name;
      EXPECT_NE(saved.find(name), std::string::npos) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CasesAndJobs, GuessedNamesTest,
                         ::testing::Combine(::testing::Range(size_t{0}, Cases().size()),
                                            ::testing::Values(1, 8)));

class PlaceholderTest : public GrabTest, public ::testing::WithParamInterface<int> {};

// Texts holding a template placeholder are no addresses: nothing is requested for them and the
// copy keeps them as written.
TEST_P(PlaceholderTest, PlaceholdersAreNotAddresses) {
  server.Serve("/p/index.html",
               "<html><head><link rel=\"stylesheet\" href=\"t.css\"></head><body>"
               "<img src=\"{{ user.avatar }}\"><img src=\"<%= logo %>\"><img src=\"${cdn}/x.png\">"
               "</body></html>",
               "text/html");
  server.Serve("/p/t.css", ".a{background:url(<%= base %>/a.png)}\n.b{background:url(ok.png)}\n");
  server.Serve("/p/ok.png", kPng);
  const GrabOutcome run = Grab(server.Url("/p/index.html"), SaveLayout::ByFileType, GetParam());
  ASSERT_TRUE(run.saved) << run.status;

  std::vector<std::string> paths;
  for (const RecordedRequest& request : server.Requests()) paths.push_back(request.path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/p/index.html", "/p/ok.png", "/p/t.css"}));
  EXPECT_TRUE(Exists("images/ok.png"));
  EXPECT_NE(
      Saved("index.html")
          .find(
              "<img src=\"{{ user.avatar }}\"><img src=\"<%= logo %>\"><img src=\"${cdn}/x.png\">"),
      std::string::npos);
  EXPECT_NE(Saved("css/t.css").find("url(<%= base %>/a.png)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Jobs, PlaceholderTest, ::testing::Values(1, 8));

}  // namespace
}  // namespace zandrel::testing
