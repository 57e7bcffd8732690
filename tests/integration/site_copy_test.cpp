// Site copies over HTTP: a small template site of pages in two folders that share stylesheets,
// scripts, fonts and images, with frames (same host, nested, another host), links in a circle, a
// page above the start folder, a PDF, a folder robots.txt forbids, a link that redirects to
// another host, a page that fails and a calendar that makes addresses without end. Copied in both
// layouts and to two link levels: each shared file requested and saved once, every link between
// copied pages leading to a file that is there, every other link leading to the web, and every
// copied page passing the copy check offline.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/copy_folder_names.h"
#include "app/grab_runner.h"
#include "net/make_fetcher.h"
#include "support/http_server.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace zandrel::testing {
namespace {

namespace fs = std::filesystem;

const std::string kGif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
const std::string kPng("\x89PNG\r\n\x1a\n", 8);

// The head every page of the site shares, from a page `up` folders below /t/.
std::string SharedHead(const std::string& up) {
  return "<link rel=\"stylesheet\" href=\"" + up + "css/site.css\">\n<script src=\"" + up +
         "js/site.js\"></script>\n";
}

std::string Page(const std::string& up, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n" + SharedHead(up) +
         "</head><body>\n<img src=\"" + up + "img/logo.png\">\n" + body + "</body></html>\n";
}

void ServeSite(TestServer& server, const TestServer& other) {
  const std::string html = "text/html; charset=utf-8";
  server.Serve("/robots.txt", "User-agent: *\nDisallow: /t/private/\n", "text/plain");
  server.Serve("/t/index.html",
               Page("",
                    "<a href=\"admin/login.html\">login</a>\n"
                    "<a href=\"admin/tables.html#top\">tables</a>\n"
                    "<a href=\"charts.html\">charts</a>\n"
                    "<a href=\"docs/\">manual</a>\n"
                    "<a href=\"../outside.html\">above</a>\n"
                    "<a href=\"manual.pdf\">pdf</a>\n"
                    "<a href=\"away.html\">away</a>\n"
                    "<a href=\"index.html#intro\">self</a> <a href=\".\">home</a>\n"
                    "<a href=\"calendar.php?m=1\">calendar</a>\n"
                    "<a href=\"private/secret.html\">secret</a>\n"
                    "<a href=\"broken.html\">broken</a>\n"
                    "<iframe src=\"frame.html\"></iframe>\n"),
               html);
  server.Serve("/t/admin/login.html",
               Page("../",
                    "<img src=\"icon.gif\">\n"
                    "<a href=\"../index.html\">home</a> <a href=\"tables.html\">tables</a>\n"),
               html);
  server.Serve("/t/admin/tables.html",
               Page("../",
                    "<a href=\"../charts.html\">charts</a> <a href=\"login.html\">login</a>\n"
                    "<iframe src=\"../frame.html\"></iframe>\n"),
               html);
  server.Serve("/t/charts.html",
               Page("",
                    "<a href=\"admin/tables.html\">tables</a> <a href=\"deep.html\">deep</a>\n"
                    "<a href=\"./\">home</a> <a href=\"docs/index.html\">manual</a>\n"),
               html);
  server.Serve("/t/deep.html", Page("", "<a href=\"charts.html\">back</a>\n"), html);
  server.Serve("/t/docs/",
               Page("../", "<iframe src=\"" + other.Url("/cross.html") + "\"></iframe>\n"), html);
  server.Handle("/t/calendar.php", [html](const RecordedRequest& request) {
    // Each month links to the next one: addresses without end.
    const size_t at = request.target.find("m=");
    const int month = at == std::string::npos ? 1 : std::stoi(request.target.substr(at + 2));
    return Response{200,
                    {{"Content-Type", html}},
                    "<html><body><a href=\"calendar.php?m=" + std::to_string(month + 1) +
                        "\">next</a></body></html>"};
  });
  server.Serve("/t/frame.html",
               "<html><head><link rel=\"stylesheet\" href=\"css/frame.css\"></head><body>"
               "<img src=\"img/frame.gif\"><img src=\"img/logo.png\">"
               "<iframe src=\"nested.html\"></iframe></body></html>",
               html);
  server.Serve("/t/nested.html", "<html><body><img src=\"img/nested.gif\"></body></html>", html);
  server.Redirect("/t/away.html", other.Url("/elsewhere.html"));
  server.Serve("/t/manual.pdf", "%PDF-1.4 manual", "application/pdf");
  server.Serve("/t/private/secret.html", Page("../", ""), html);
  server.Serve("/outside.html", Page("t/", ""), html);
  server.Serve("/t/css/site.css",
               "@font-face{font-family:f;src:url(../fonts/f.woff2)}\n"
               "body{background:url(../img/bg.gif)}\n",
               "text/css");
  server.Serve("/t/css/frame.css", ".f{background:url(../img/frame-bg.gif)}\n", "text/css");
  server.Serve("/t/js/site.js", "var site = 1;\n", "text/javascript");
  server.Serve("/t/fonts/f.woff2", "wOF2font", "font/woff2");
  for (const char* image : {"/t/img/bg.gif", "/t/img/frame.gif", "/t/img/frame-bg.gif",
                            "/t/img/nested.gif", "/t/admin/icon.gif"})
    server.Serve(image, kGif, "image/gif");
  server.Serve("/t/img/logo.png", kPng, "image/png");
}

struct SiteRun {
  RunOutcome outcome;
  std::string status;
};

// A whole run of the settings, as the front ends make it; nothing runs when they are refused.
SiteRun RunSiteCopy(const RunSettings& settings) {
  GrabRunner runner(
      [](const FetchSettings& fetch, std::stop_token stop) { return MakeFetcher(fetch, stop); },
      RunSink{});
  SiteRun run;
  if (!runner.Prepare(settings)) {
    ADD_FAILURE() << "the settings were refused";
    return run;
  }
  run.outcome = runner.Run();
  run.status = runner.StatusText();
  return run;
}

class SiteCopyTest : public ::testing::TestWithParam<std::tuple<SaveLayout, int>> {
 protected:
  SaveLayout Layout() const { return std::get<0>(GetParam()); }
  int Level() const { return std::get<1>(GetParam()); }

  SiteRun Copy(const std::string& address, SiteSettings site) {
    RunSettings settings;
    settings.address = address;
    settings.pageSavePath = Root() + "index.html";
    settings.layout = Layout();
    settings.fetch.jobs = 4;
    settings.fetch.tries = 1;
    settings.site = site;
    settings.site.copyLinkedPages = true;
    return RunSiteCopy(settings);
  }

  std::string Root() const { return dir.Folder() + "copy/"; }

  // Every saved page of the copy, by its path under the copy.
  std::vector<std::string> SavedPages() const {
    std::vector<std::string> pages;
    for (const auto& entry : fs::recursive_directory_iterator(Root()))
      if (entry.path().extension() == ".html")
        pages.push_back(fs::relative(entry.path(), Root()).string());
    return pages;
  }

  TempDir dir;
  TestServer other;
  TestServer server;
};

// The href= and src= values of a page's <a> and <iframe> tags.
std::vector<std::string> LinkValues(const std::string& page) {
  std::vector<std::string> values;
  const std::regex link(R"(<(?:a|iframe)\s[^>]*(?:href|src)="([^"]*)\")");
  for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it)
    values.push_back((*it)[1]);
  return values;
}

TEST_P(SiteCopyTest, CopiesTheLinkedPagesIntoOneWorkingCopy) {
  ServeSite(server, other);
  SiteSettings site;
  site.level = Level();
  const SiteRun run = Copy(server.Url("/t/index.html"), site);
  ASSERT_TRUE(run.outcome.pageSaved) << run.status;
  // The broken page is a failed file of the copy, not a failed run.
  EXPECT_GE(run.outcome.files.failed, 1u) << run.status;

  std::set<std::string> expected = {"index.html",  "admin/login.html", "admin/tables.html",
                                    "charts.html", "docs/index.html",  "calendar.php.html",
                                    "frame.html",  "nested.html"};
  if (Level() >= 2) expected.insert({"deep.html", "calendar.php-2.html"});
  const std::vector<std::string> saved = SavedPages();
  EXPECT_EQ(std::set<std::string>(saved.begin(), saved.end()), expected) << run.status;
  EXPECT_EQ(run.outcome.pages.size(), expected.size() - 2) << run.status;  // frames aside

  // Each shared file and each page asked for once, whatever the number of pages using it.
  for (const char* path :
       {"/t/css/site.css", "/t/js/site.js", "/t/img/logo.png", "/t/fonts/f.woff2", "/t/img/bg.gif",
        "/t/frame.html", "/t/css/frame.css", "/t/admin/login.html", "/t/admin/tables.html",
        "/t/charts.html", "/robots.txt", "/t/broken.html"})
    EXPECT_EQ(server.CountOf(path), 1u) << path << "\n" << run.status;
  // Not pages of the copy: never asked for, or not followed.
  // A folder's address and its index page's are one page: copied once, by the spelling met
  // first.
  for (const char* path :
       {"/outside.html", "/t/manual.pdf", "/t/private/secret.html", "/t/", "/t/docs/index.html"})
    EXPECT_EQ(server.CountOf(path), 0u) << path;
  EXPECT_EQ(other.CountOf("/elsewhere.html"), 1u);
  EXPECT_EQ(other.CountOf("/cross.html"), 0u);
  if (Level() < 2) {
    EXPECT_EQ(server.CountOf("/t/deep.html"), 0u);
  }

  // Saved once: no second copy of a shared file.
  const bool byType = Layout() == SaveLayout::ByFileType;
  const std::string css = "css/site.css";  // both layouts
  const std::string logo = byType ? "images/logo.png" : "img/logo.png";
  EXPECT_TRUE(fs::exists(Root() + css));
  EXPECT_TRUE(fs::exists(Root() + logo));
  EXPECT_FALSE(fs::exists(Root() + "css/site-2.css"));
  const std::string tables = ReadFileBytes(Root() + "admin/tables.html");
  EXPECT_NE(tables.find("href=\"../" + css + "\""), std::string::npos) << tables;
  EXPECT_NE(tables.find("src=\"../" + logo + "\""), std::string::npos) << tables;
  const std::string login = ReadFileBytes(Root() + "admin/login.html");
  EXPECT_NE(login.find(byType ? "src=\"../images/icon.gif\"" : "src=\"icon.gif\""),
            std::string::npos)
      << login;

  // Links between copied pages lead to files that are there, with their fragments; every other
  // link leads to the web.
  const std::string start = ReadFileBytes(Root() + "index.html");
  EXPECT_NE(start.find("href=\"admin/tables.html#top\""), std::string::npos) << start;
  EXPECT_NE(start.find("href=\"docs/index.html\""), std::string::npos) << start;
  EXPECT_NE(start.find("src=\"frame.html\""), std::string::npos) << start;
  EXPECT_NE(start.find("href=\"index.html\">home"), std::string::npos) << start;
  for (const char* web : {"/outside.html", "/t/manual.pdf", "/t/away.html",
                          "/t/private/secret.html", "/t/broken.html"})
    EXPECT_NE(start.find("href=\"" + server.Url(web) + "\""), std::string::npos) << web;
  EXPECT_NE(tables.find("src=\"../frame.html\""), std::string::npos) << tables;
  EXPECT_NE(login.find("href=\"../index.html\""), std::string::npos) << login;
  const std::string charts = ReadFileBytes(Root() + "charts.html");
  EXPECT_NE(charts.find("href=\"index.html\">home</a> <a href=\"docs/index.html\">manual"),
            std::string::npos)
      << charts;
  EXPECT_NE(charts.find(Level() >= 2 ? "href=\"deep.html\"" : server.Url("/t/deep.html")),
            std::string::npos)
      << charts;
  for (const std::string& page : saved) {
    const fs::path folder = fs::path(Root() + page).parent_path();
    for (const std::string& value : LinkValues(ReadFileBytes(Root() + page))) {
      if (value.starts_with("http://") || value.starts_with("#")) continue;
      const std::string file = value.substr(0, value.find('#'));
      EXPECT_TRUE(fs::exists(folder / file)) << page << ": " << value;
    }
  }

  // The lines of a site copy.
  EXPECT_NE(run.status.find("#开始下载第 2 个网页：" + server.Url("/t/admin/login.html") + "\r\n"),
            std::string::npos)
      << run.status;
  EXPECT_NE(run.status.find("#开始下载框架网页...\r\n"), std::string::npos);
  EXPECT_NE(run.status.find("#下载网页： " + server.Url("/t/broken.html") + " 失败！（"),
            std::string::npos);
  EXPECT_NE(run.status.find("#网站复制完成：网页 " + std::to_string(expected.size() - 2) + " 个，"),
            std::string::npos)
      << run.status;

#ifdef ZANDREL_CHECK_PATH
  // Every copied page opened offline finds all it needs; the frame of another host is the one
  // address left on the web.
  for (const std::string& page : saved) {
    const CommandResult check = RunShellCommand(ShellQuote(ZANDREL_CHECK_PATH) + " " +
                                                ShellQuote(Root() + page) + " 2>/dev/null");
    if (page == "docs/index.html") {
      EXPECT_EQ(check.out, "副本检查：缺少本地文件 0 个，仍访问网络 1 个\n联网： " +
                               other.Url("/cross.html") + "\n")
          << page;
    } else {
      EXPECT_EQ(check.exitCode, 0) << page << "\n" << check.out;
    }
  }
#endif
}

// Bad input ends with a clear result: the calendar's endless addresses stop at the page limit,
// said once; a robots.txt that fails allows all; --no-robots reads none.
TEST(SiteCopyLimits, EndlessAddressesStopAtThePageLimit) {
  TempDir dir;
  TestServer server;
  server.Serve("/robots.txt", {500, {}, "broken"});
  server.Handle("/c/cal.php", [](const RecordedRequest& request) {
    const size_t at = request.target.find("m=");
    const int month = at == std::string::npos ? 0 : std::stoi(request.target.substr(at + 2));
    std::string body = "<html><body>";
    for (int next = month + 1; next <= month + 3; ++next)
      body += "<a href=\"cal.php?m=" + std::to_string(next) + "\">n</a>";
    return Response{200, {{"Content-Type", "text/html"}}, body + "</body></html>"};
  });
  RunSettings settings;
  settings.address = server.Url("/c/cal.php");
  settings.pageSavePath = dir.Folder() + "copy/index.html";
  settings.site.copyLinkedPages = true;
  settings.site.level = 10;
  settings.site.maxPages = 5;
  settings.fetch.tries = 1;
  const auto [outcome, status] = RunSiteCopy(settings);
  EXPECT_EQ(outcome.pages.size(), 5u) << status;
  EXPECT_EQ(outcome.files.failed, 0u) << status;
  const std::string limit = "#已达网页数上限 5，其余网页未下载\r\n";
  ASSERT_NE(status.find(limit), std::string::npos) << status;
  EXPECT_EQ(status.find(limit), status.rfind(limit));
  EXPECT_EQ(server.CountOf("/robots.txt"), 1u);
  for (const char* file :
       {"index.html", "cal.php.html", "cal.php-2.html", "cal.php-3.html", "cal.php-4.html"})
    EXPECT_TRUE(fs::exists(dir.Folder() + "copy/" + file)) << file;
  EXPECT_FALSE(fs::exists(dir.Folder() + "copy/cal.php-5.html"));
}

// The linked pages download side by side, as the files of one page do, not one after another
// (against a distant server a site of dozens of pages would wait a round trip for each); and no
// page beyond the page limit is asked for, ahead or not.
TEST(SiteCopyLimits, LinkedPagesDownloadSideBySideWithinThePageLimit) {
  TempDir dir;
  TestServer server;
  std::string start = "<html><body>";
  for (int n = 1; n <= 6; ++n) {
    const std::string name = "p" + std::to_string(n) + ".html";
    start += "<a href=\"" + name + "\">" + name + "</a>";
    server.Serve("/s/" + name, "<html><body>" + name + "</body></html>", "text/html");
  }
  server.Serve("/s/index.html", start + "</body></html>", "text/html");
  server.SetDelay(std::chrono::milliseconds(100));
  RunSettings settings;
  settings.address = server.Url("/s/index.html");
  settings.pageSavePath = dir.Folder() + "copy/index.html";
  settings.site.copyLinkedPages = true;
  settings.site.maxPages = 5;
  settings.fetch.jobs = 4;
  settings.fetch.tries = 1;
  const auto [outcome, status] = RunSiteCopy(settings);
  EXPECT_EQ(outcome.pages.size(), 5u) << status;
  EXPECT_GT(server.MaxConcurrentRequests(), 1) << status;
  for (const char* page : {"/s/p1.html", "/s/p2.html", "/s/p3.html", "/s/p4.html"})
    EXPECT_EQ(server.CountOf(page), 1u) << page;
  EXPECT_EQ(server.CountOf("/s/p5.html"), 0u);
  EXPECT_EQ(server.CountOf("/s/p6.html"), 0u);
}

#ifdef ZANDREL_CLI_PATH
// zandrel-cli -r: a page of the copy that fails is a failed file (exit 3), and with -i each
// listed site goes into its own folder.
TEST(SiteCopyCli, FailedPageIsAFailedFileAndEachListedSiteHasItsFolder) {
  TempDir dir;
  TestServer server;
  server.Serve("/a/index.html",
               "<html><body><a href=\"p.html\">p</a><a href=\"gone.html\">x</a></body></html>",
               "text/html");
  server.Serve("/a/p.html", "<html><body>p</body></html>", "text/html");
  server.Serve("/b/index.html", "<html><body><a href=\"q.html\">q</a></body></html>", "text/html");
  server.Serve("/b/q.html", "<html><body>q</body></html>", "text/html");
  const std::string cli = ShellQuote(ZANDREL_CLI_PATH) + " -q --tries 1 --no-proxy ";
  const CommandResult one =
      RunShellCommand(cli + "-r -o " + ShellQuote(dir.Folder() + "one/") + " " +
                      ShellQuote(server.Url("/a/index.html")) + " 2>/dev/null");
  EXPECT_EQ(one.exitCode, 3);
  EXPECT_TRUE(fs::exists(dir.Folder() + "one/p.html"));
  EXPECT_FALSE(fs::exists(dir.Folder() + "one/gone.html"));
  EXPECT_NE(ReadFileBytes(dir.Folder() + "one/index.html")
                .find("href=\"" + server.Url("/a/gone.html") + "\""),
            std::string::npos);

  WriteFileBytes(dir.Folder() + "list.txt",
                 server.Url("/a/p.html") + "\n" + server.Url("/b/index.html") + "\n");
  const CommandResult list =
      RunShellCommand(cli + "-r -i " + ShellQuote(dir.Folder() + "list.txt") + " -o " +
                      ShellQuote(dir.Folder() + "many/") + " 2>/dev/null");
  EXPECT_EQ(list.exitCode, 0);
  const std::string b = dir.Folder() + "many/" + PageFolderName(server.Url("/b/index.html"));
  EXPECT_TRUE(fs::exists(b + "/index.html"));
  EXPECT_TRUE(fs::exists(b + "/q.html"));
  EXPECT_NE(ReadFileBytes(b + "/index.html").find("href=\"q.html\""), std::string::npos);
  EXPECT_FALSE(fs::exists(b + "/p.html"));
}
#endif

INSTANTIATE_TEST_SUITE_P(LayoutsAndLevels, SiteCopyTest,
                         ::testing::Combine(::testing::Values(SaveLayout::ByFileType,
                                                              SaveLayout::ByPagePath),
                                            ::testing::Values(1, 2)));

}  // namespace
}  // namespace zandrel::testing
