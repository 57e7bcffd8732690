// A small site with every kind of reference, grabbed over HTTP in both layouts: the requests,
// the saved files, the status lines, the mapping log, and a copy whose references all lead to
// local files.
#include <regex>
#include <set>

#include "integration/grab_fixture.h"

namespace zandrel::testing {
namespace {

// Serves a fixed set of files from the fixture's local server, runs Grab on the page once per save
// layout and compares what happened against hand-written tables. SetUp registers every SiteFiles
// entry, and each parameterized test then grabs /d/index.html into the fixture's temporary folder.
// Expected requests come from kRequestOrder and expected saved paths from the Layout tables.
// ReferencesIn pulls references back out of saved texts so they can be resolved on disk. The last
// test uses the plain fixture and checks that no crafted reference writes outside the save folder.
const std::string kGif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);

// The served files, by path.
std::vector<std::pair<std::string, std::string>> SiteFiles(const std::string& httpsBase) {
  // Built per call because the page's second script points at httpsBase, which depends on the
  // server port. With the base href /d/, a reference such as css/main.css?v=2 resolves to
  // /d/css/main.css.
  return {
      {"/d/index.html",
       "<html><head>\n"
       "<meta charset=\"utf-8\">\n"
       "<base href=\"/d/\">\n"
       "<link rel=\"stylesheet\" href=\"css/main.css?v=2\" integrity=\"sha384-x\" "
       "crossorigin=\"anonymous\">\n"
       "<style>\n@import url(\"css/page-import.css\");\n.hero{background:url(img/hero.gif)}\n"
       "</style>\n\n\n"
       "<script src=\"js/app.js\"></script>\n"
       "<script src=\"" +
           httpsBase +
           "/cdn.js\"></script>\n"
           "</head><body>\n"
           "<img src=\"img/logo.gif\"> <image src=\"img/pic.gif\">\n"
           "<table background=\"img/bg.gif\"><tr><td>x</td></tr></table>\n"
           "<embed src=\"swf/movie.swf\"><param name=\"movie\" value=\"swf/movie.swf\">\n"
           "<img src=\"data:image/gif;base64,R0lGOD\"> <a href=\"#top\">top</a>\n"
           "<img src=\"img/missing.gif\">\n"
           "<!-- <img src=\"img/comment.gif\"> -->\n"
           "</body></html>\n"},
      {"/d/js/app.js",
       "document.write('<link rel=\"stylesheet\" href=\"css/from-script.css\">');\n"
       "var icon = '<img src=\"img/from-script.gif\">';\n"},
      {"/d/css/main.css", "@import url(level1.css);\n\n.a{background:url(../img/a.gif)}\n"},
      {"/d/css/level1.css", "@import url(sub/level2.css);\n"},
      {"/d/css/sub/level2.css", "@import url('level3.css');\n.b{background:url(b.gif)}\n"},
      {"/d/css/sub/level3.css", ".c{background:url(\"../../img/c.gif\")}\n"},
      {"/d/css/page-import.css", ".p{color:red}\n"},
      {"/d/css/from-script.css", ".s{background:url(../img/s.gif)}\n"},
      {"/d/img/logo.gif", kGif},
      {"/d/img/pic.gif", kGif},
      {"/d/img/bg.gif", kGif},
      {"/d/img/hero.gif", kGif},
      {"/d/img/a.gif", kGif},
      {"/d/img/c.gif", kGif},
      {"/d/img/s.gif", kGif},
      {"/d/img/from-script.gif", kGif},
      {"/d/img/comment.gif", kGif},
      {"/d/css/sub/b.gif", kGif},
      {"/d/swf/movie.swf", "FWS\x06movie"},
  };
}

// Request paths in download order when fetching one at a time; the Flash movie that the page
// names twice is requested once (its second download reuses the saved file).
const std::vector<std::string> kRequestOrder = {
    "/d/index.html",          "/d/js/app.js",          "/d/css/from-script.css",
    "/d/img/from-script.gif", "/d/css/main.css",       "/d/css/page-import.css",
    "/d/css/level1.css",      "/d/css/sub/level2.css", "/d/css/sub/level3.css",
    "/d/img/logo.gif",        "/d/img/missing.gif",    "/d/img/pic.gif",
    "/d/img/hero.gif",        "/d/img/bg.gif",         "/d/swf/movie.swf",
    "/d/img/a.gif",           "/d/img/s.gif",          "/d/css/sub/b.gif",
    "/d/img/c.gif",
};

// Pairs a save layout with the local file expected for each downloaded server path.
struct Layout {
  // Passed to Grab and used to pick the test name and printed text.
  SaveLayout layout;
  // Saved file for each downloaded path of the site (relative to the save folder).
  std::map<std::string, std::string> localOf;
};

// Files are grouped by kind (js/, css/, images/, swf/), and nested folders are flattened. For
// example, /d/css/sub/level2.css becomes css/level2.css and /d/css/sub/b.gif becomes images/b.gif.
// The page and the missing image have no entry.
const Layout kByType{SaveLayout::ByFileType,
                     {{"/d/js/app.js", "js/app.js"},
                      {"/d/css/from-script.css", "css/from-script.css"},
                      {"/d/img/from-script.gif", "images/from-script.gif"},
                      {"/d/css/main.css", "css/main.css"},
                      {"/d/css/page-import.css", "css/page-import.css"},
                      {"/d/css/level1.css", "css/level1.css"},
                      {"/d/css/sub/level2.css", "css/level2.css"},
                      {"/d/css/sub/level3.css", "css/level3.css"},
                      {"/d/img/logo.gif", "images/logo.gif"},
                      {"/d/img/pic.gif", "images/pic.gif"},
                      {"/d/img/hero.gif", "images/hero.gif"},
                      {"/d/img/bg.gif", "images/bg.gif"},
                      {"/d/swf/movie.swf", "swf/movie.swf"},
                      {"/d/img/a.gif", "images/a.gif"},
                      {"/d/img/s.gif", "images/s.gif"},
                      {"/d/css/sub/b.gif", "images/b.gif"},
                      {"/d/img/c.gif", "images/c.gif"}}};
const Layout kByPath{SaveLayout::ByPagePath,
                     {{"/d/js/app.js", "js/app.js"},
                      {"/d/css/from-script.css", "css/from-script.css"},
                      {"/d/img/from-script.gif", "img/from-script.gif"},
                      {"/d/css/main.css", "css/main.css"},
                      {"/d/css/page-import.css", "css/page-import.css"},
                      {"/d/css/level1.css", "css/level1.css"},
                      {"/d/css/sub/level2.css", "sub/level2.css"},
                      {"/d/css/sub/level3.css", "sub/level3.css"},
                      {"/d/img/logo.gif", "img/logo.gif"},
                      {"/d/img/pic.gif", "img/pic.gif"},
                      {"/d/img/hero.gif", "img/hero.gif"},
                      {"/d/img/bg.gif", "img/bg.gif"},
                      {"/d/swf/movie.swf", "swf/movie.swf"},
                      {"/d/img/a.gif", "img/a.gif"},
                      {"/d/img/s.gif", "img/s.gif"},
                      {"/d/css/sub/b.gif", "sub/b.gif"},
                      {"/d/img/c.gif", "img/c.gif"}}};

// googletest prints the parameter with this in failure messages instead of dumping the struct's
// bytes.
void PrintTo(const Layout& layout, std::ostream* out) {
  *out << (layout.layout == SaveLayout::ByFileType ? "by type" : "by path");
}

// Fixture run once per Layout value; server, dir, Grab, Saved and Exists come from GrabTest.
class SiteTest : public GrabTest, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override {
    // An https address on a plain HTTP port: its TLS handshake fails at once.
    httpsBase = "https://127.0.0.1:" + std::to_string(server.port());
    // The bodies go to the server before any test grabs the page, so the cdn script address
    // carries this run's port.
    for (auto& [path, body] : SiteFiles(httpsBase)) server.Serve(path, body);
  }

  // Every file under the save folder, relative to it, with its bytes.
  std::map<std::string, std::string> SavedTree() const {
    // Keys are paths relative to the save folder, so trees from two separate runs can be compared
    // with ==.
    std::map<std::string, std::string> tree;
    const auto root = dir.path() / "site";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
      if (entry.is_regular_file())
        tree[std::filesystem::relative(entry.path(), root).string()] = ReadFileBytes(entry.path());
    return tree;
  }

  // Set in SetUp and reused by tests to rebuild SiteFiles and the expected TLS failure line.
  std::string httpsBase;
};

TEST_P(SiteTest, DownloadsEveryReferenceInOrder) {
  const Layout& layout = GetParam();
  // One grab; every following check reads this run's requests, status and mapping.
  const GrabOutcome run = Grab(server.Url("/d/index.html"), layout.layout);
  ASSERT_TRUE(run.saved) << run.status;

  std::vector<std::string> requested;
  // The server records each request, so the order here is the order the tool fetched in.
  for (const RecordedRequest& request : server.Requests()) requested.push_back(request.path);
  EXPECT_EQ(requested, kRequestOrder);

  // The base address with an empty path, so u + "/d/..." gives full addresses.
  const std::string u = server.Url("");
  std::vector<std::string> lines = DownloadLines(run.status);
  // The count is 20: the 19 requests, minus the page (which has no download line), plus the failed
  // https script (which the server never records), plus the second movie line with no request.
  ASSERT_EQ(lines.size(), 20u) << run.status;
  // The https script fails in its TLS handshake; the reason is the library's own text.
  const std::string tlsFailure = httpsBase + "/cdn.js 下载失败！（";
  // rfind with position 0 only matches at the start, so this checks for a prefix.
  EXPECT_EQ(lines[3].rfind(tlsFailure, 0), 0u) << lines[3];
  // Overwriting the line drops the library's wording, so the full comparison below stays exact.
  lines[3] = tlsFailure;
  // Lines for files found inside the script carry the arrow prefix and no space before the status
  // text. Stylesheet references keep their ../ form as written.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       u + "/d/js/app.js 下载完成！",
                       "---->" + u + "/d/css/from-script.css下载完成！",
                       "---->" + u + "/d/img/from-script.gif下载完成！",
                       tlsFailure,
                       u + "/d/css/main.css 下载完成！",
                       u + "/d/css/page-import.css 下载完成！",
                       u + "/d/css/level1.css 下载完成！",
                       u + "/d/css/sub/level2.css 下载完成！",
                       u + "/d/css/sub/level3.css 下载完成！",
                       u + "/d/img/logo.gif 下载完成！",
                       u + "/d/img/missing.gif 下载失败！（HTTP 404）",
                       u + "/d/img/pic.gif 下载完成！",
                       u + "/d/img/hero.gif 下载完成！",
                       u + "/d/img/bg.gif 下载完成！",
                       u + "/d/swf/movie.swf 下载完成！",
                       u + "/d/swf/movie.swf 下载完成！",
                       u + "/d/css/../img/a.gif 下载完成！",
                       u + "/d/css/../img/s.gif 下载完成！",
                       u + "/d/css/sub/b.gif 下载完成！",
                       u + "/d/css/sub/../../img/c.gif 下载完成！",
                   }));
  // The three step headings must appear together in this order, joined by CRLF and '#'.
  EXPECT_NE(run.status.find("---->开始下载JS文件内的CSS文件...\r\n#---->开始下载JS文件内的图片..."
                            "\r\n#开始下载CSS文件..."),
            std::string::npos)
      << "a failed script still reports its steps";

  // Every downloaded file under its local path, byte for byte.
  const auto served = SiteFiles(httpsBase);
  for (const auto& [path, local] : layout.localOf) {
    // Every localOf path is one of the served paths, so it always finds an entry here.
    const auto it = std::find_if(served.begin(), served.end(),
                                 [&](const auto& file) { return file.first == path; });
    ASSERT_TRUE(Exists(local)) << local;
    // Text files are rewritten when saved (line ends, references), so only the images and the
    // movie are compared byte for byte.
    if (local.ends_with(".gif") || local.ends_with(".swf")) {
      EXPECT_EQ(Saved(local), it->second);
    }
  }
  // The 404 image must not be saved under either layout's image folder.
  EXPECT_FALSE(Exists("images/missing.gif"));
  EXPECT_FALSE(Exists("img/missing.gif"));

  // The mapping log: the page, then every saved file in the order of the download lines.
  std::vector<std::string> sources;
  // Each record pairs a source address with its save path, and that path must exist as written.
  for (const auto& [source, savePath] : MappingRecords(run.mapping)) {
    sources.push_back(source);
    EXPECT_TRUE(std::filesystem::exists(savePath)) << savePath;
  }
  // The count is 1 for the page plus the 20 download lines minus the two failures, which gives 19;
  // the movie appears twice.
  ASSERT_EQ(sources.size(), 19u);
  EXPECT_EQ(sources.front(), u + "/d/index.html");
  EXPECT_EQ(sources[1], u + "/d/js/app.js");
  // The last record keeps the unresolved address as it appeared in the stylesheet.
  EXPECT_EQ(sources.back(), u + "/d/css/sub/../../img/c.gif");
  // The log file sits beside the site folder and must hold exactly the mapping text.
  EXPECT_EQ(ReadFileBytes(dir.path() / "对应日志.txt"), run.mapping);
}

// Values of src=, href=, background=, value=, @import url() and url() in a saved text.
std::vector<std::string> ReferencesIn(const std::string& text) {
  // Both patterns add to one list, so all attribute values come before all url() values rather
  // than in document order; callers put the results into sets.
  std::vector<std::string> found;
  // Captures up to a quote, whitespace or '>'. For example, href="css/main.css?v=2" yields
  // css/main.css?v=2, and param value="swf/movie.swf" is caught too.
  std::regex attribute("(?:src|href|background|value)\\s*=\\s*[\"']?([^\"'\\s>]+)",
                       std::regex::icase);
  // Also matches @import url(...). For example, url("../../img/c.gif") yields ../../img/c.gif.
  std::regex url("url\\(\\s*[\"']?([^\"')]+)");
  for (const std::regex* pattern : {&attribute, &url})
    for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it)
      found.push_back((*it)[1]);
  return found;
}

TEST_P(SiteTest, TheCopyWorksOffline) {
  const Layout& layout = GetParam();
  ASSERT_TRUE(Grab(server.Url("/d/index.html"), layout.layout).saved);
  const auto root = dir.path() / "site";
  std::set<std::string> unresolved;
  std::set<std::string> web;
  // The page and its scripts resolve against the page's folder, stylesheets against their own.
  std::vector<std::pair<std::string, std::filesystem::path>> texts = {{"index.html", root}};
  // Gathers every saved stylesheet and script from the layout table, so both layouts check all of
  // their text files.
  for (const auto& [path, local] : layout.localOf) {
    // Stylesheet references are relative to the stylesheet itself. Under kByType, level3.css
    // referenced from css/level2.css is looked up as css/level3.css.
    if (local.ends_with(".css")) texts.push_back({local, (root / local).parent_path()});
    // Script text is written into the page, so its references resolve from the page's folder.
    if (local.ends_with(".js")) texts.push_back({local, root});
  }
  for (const auto& [file, base] : texts) {
    const std::string text = Saved(file);
    // Converting line ends must not add a second carriage return before an existing one.
    EXPECT_EQ(text.find("\r\r\n"), std::string::npos) << file;
    for (std::string reference : ReferencesIn(text)) {
      // The cdn script starts with https, so it never enters this set, but the next check still
      // skips it.
      if (reference.starts_with("http://127.0.0.1")) web.insert(reference);
      if (reference.starts_with("http") || reference.starts_with("data:") ||
          reference.starts_with("#"))
        continue;
      // Strips any query; css/main.css?v=2 becomes css/main.css. Without '?', find returns npos
      // and the whole string is kept.
      reference = reference.substr(0, reference.find('?'));
      if (!std::filesystem::is_regular_file(base / reference)) unresolved.insert(reference);
    }
  }
  // Only the image inside a comment is left as written; the 404 image points at the web.
  EXPECT_EQ(unresolved, (std::set<std::string>{"img/comment.gif"}));
  // The only absolute address to the server left in the copy is the image that failed with 404.
  EXPECT_EQ(web, (std::set<std::string>{server.Url("/d/img/missing.gif")}));

  const std::string page = Saved("index.html");
  // The base element must be gone, or relative references would resolve against /d/ instead of the
  // local folder.
  EXPECT_EQ(page.find("<base"), std::string::npos);
  EXPECT_EQ(page.find("integrity"), std::string::npos);
  EXPECT_EQ(page.find("crossorigin"), std::string::npos);
  // The link keeps its query, and the removed attributes leave '>' right after href.
  EXPECT_NE(page.find("href=\"css/main.css?v=2\">"), std::string::npos);
  // The page has three newlines after the style block; after saving, no two line ends may be
  // adjacent.
  EXPECT_EQ(page.find("\r\n\r\n"), std::string::npos) << "blank lines are collapsed";
  // The saved script uses CRLF line ends although the served one has only line feeds.
  EXPECT_NE(Saved("js/app.js").find("\r\n"), std::string::npos);
}

TEST_P(SiteTest, OneOrEightDownloadsAtOnceGiveTheSameCopy) {
  const Layout& layout = GetParam();
  // The first run fetches one file at a time; its tree, requests, status and mapping are the
  // reference.
  const GrabOutcome one = Grab(server.Url("/d/index.html"), layout.layout, 1);
  const auto treeOne = SavedTree();
  std::multiset<std::string> requestsOne;
  for (const RecordedRequest& request : server.Requests()) requestsOne.insert(request.path);
  // Clearing the folder and the request log lets the second run's files and requests be checked on
  // their own.
  std::filesystem::remove_all(dir.path() / "site");
  server.ClearRequests();
  // The delay makes the eight parallel downloads overlap, so ordering that depends on completion
  // time would show up as a mismatch.
  server.SetDelay(std::chrono::milliseconds(5));
  const GrabOutcome eight = Grab(server.Url("/d/index.html"), layout.layout, 8);
  // Equal status and mapping text means the output order does not depend on how many downloads run
  // at once.
  EXPECT_EQ(eight.status, one.status);
  EXPECT_EQ(eight.mapping, one.mapping);
  EXPECT_EQ(SavedTree(), treeOne);
  std::multiset<std::string> requestsEight;
  for (const RecordedRequest& request : server.Requests()) requestsEight.insert(request.path);
  // A multiset also counts repeats, so any file fetched a different number of times fails here.
  EXPECT_EQ(requestsEight, requestsOne) << "the same files, each once";
}

// Runs every TEST_P twice, and the lambda names the instances ByType and ByPath.
INSTANTIATE_TEST_SUITE_P(Layouts, SiteTest, ::testing::Values(kByType, kByPath),
                         [](const auto& info) {
                           return info.param.layout == SaveLayout::ByFileType ? "ByType" : "ByPath";
                         });

// Crafted addresses never make the tool write outside its save folder.
TEST_F(GrabTest, CraftedAddressesStayInsideTheSaveFolder) {
  // References built from parent-folder climbs, encoded and backslash separators, a missing
  // extension, triple dots, current-folder forms and an unquoted rel.
  server.Serve("/a/b/index.html",
               "<img src=\"../../../../x.gif\"><img src=\"..%2f..%2fy.gif\">"
               "<img src=\"/a/b/..\"><img src=\"sub\\..\\..\\z.gif\"><img src=\"noext\">"
               "<img src=\"/a/.../w.gif\"><img src=\"./\"><link rel=x.css href=\"/..\">");
  for (SaveLayout layout : {SaveLayout::ByFileType, SaveLayout::ByPagePath}) {
    // Each layout starts from an empty save folder, so the checks below only see that layout's
    // output.
    std::filesystem::remove_all(dir.path() / "site");
    ASSERT_TRUE(Grab(server.Url("/a/b/index.html"), layout).saved);
    // Only the save folder and the mapping log may appear in the temporary folder, so nothing was
    // written next to them.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "site" || name == "对应日志.txt") << name;
    }
    // weakly_canonical resolves dot segments and existing links, so the prefix check below
    // compares real locations.
    const auto root = std::filesystem::weakly_canonical(dir.path() / "site");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const auto path = std::filesystem::weakly_canonical(entry.path()).string();
      // The canonical path must start with the canonical save folder.
      EXPECT_EQ(path.rfind(root.string(), 0), 0u) << path;
    }
  }
}

}  // namespace
}  // namespace zandrel::testing
