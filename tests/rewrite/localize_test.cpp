#include "rewrite/localize.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/job_operations.h"
#include "paths/local_path.h"
#include "paths/request_address.h"
#include "support/temp_dir.h"

namespace zandrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Rewriting works on saved files only; a fetch is a fault.
class NoFetcher : public Fetcher {
 public:
  FetchResult Fetch(const std::string& address) override {
    ADD_FAILURE() << "rewriting fetched " << address;
    return {};
  }
};

// A run of the page http://h.com/d/p.html saved as index.html in a fresh folder.
class LocalizeTest : public ::testing::Test {
 protected:
  void Start(SaveLayout layout) {
    job.pageAddress = "http://h.com/d/p.html";
    job.pageDirectoryAddress = "http://h.com/d/";
    job.pageSavePath = dir.Folder() + "index.html";
    job.layout = layout;
    UpdateSaveFolder(job);
    state.Reset();
  }

  void Save(const std::string& relative, std::string_view bytes) {
    fs::create_directories((dir.path() / relative).parent_path());
    WriteFileBytes(dir.path() / relative, bytes);
  }
  std::string Saved(const std::string& relative) { return ReadFileBytes(dir.path() / relative); }
  std::string Line(const std::string& text) { return "#" + text + "\r\n"; }

  TempDir dir;
  GrabJob job;
  RunState state;
  StatusLog status;
  MappingLog mapping;
  NoFetcher fetcher;
  RunContext run{job, state, status, mapping, fetcher};
};

TEST_F(LocalizeTest, PageReferencesBecomeLocalPathsInBothLayouts) {
  const std::string page =
      "<link href=\"a.css?v=2\">\n\n<img src=\"pic/logo.gif\"><img src=\"PIC/LOGO.GIF\">\n"
      "<td background=\"pic/logo.gif\">\n";
  const struct {
    SaveLayout layout;
    const char* expected;
  } cases[] = {
      {SaveLayout::ByFileType,
       "<link href=\"css/a.css?v=2\">\r\n<img src=\"images/logo.gif\"><img "
       "src=\"images/logo.gif\">\r\n<td background=\"images/logo.gif\">\r\n"},
      {SaveLayout::ByPagePath,
       "<link href=\"d/a.css?v=2\">\r\n<img src=\"pic/logo.gif\"><img "
       "src=\"pic/logo.gif\">\r\n<td background=\"pic/logo.gif\">\r\n"},
  };
  for (const auto& c : cases) {
    Start(c.layout);
    state.pageRawRefs = {"a.css", "pic/logo.gif", "pic/logo.gif"};
    Save("index.html", page);
    LocalizePage(run);
    EXPECT_EQ(Saved("index.html"), c.expected);
  }
  // Rewriting makes no folders: folders are made where files are written.
  EXPECT_FALSE(fs::exists(dir.path() / "pic"));
  EXPECT_FALSE(fs::exists(dir.path() / "d"));
  EXPECT_EQ(status.Text(), Line("开始本地化文件： " + job.pageSavePath) +
                               Line("开始本地化文件： " + job.pageSavePath));
}

TEST_F(LocalizeTest, LinksToPagesLeadToTheWebAndThePassLeavesThem) {
  Start(SaveLayout::ByFileType);
  state.pageRawRefs = {"pic/logo.gif"};
  Save("index.html",
       "<a href=\"pic/logo.gif\"><img src=\"pic/logo.gif\"></a><a href=\"p.html#x\">x</a>");
  LocalizePage(run);
  EXPECT_EQ(Saved("index.html"),
            "<a href=\"http://h.com/d/pic/logo.gif\"><img src=\"images/logo.gif\"></a>"
            "<a href=\"index.html#x\">x</a>");
}

TEST_F(LocalizeTest, PageLosesItsBaseTagOnlyWhenItHadABaseAddress) {
  const std::string page =
      "<head><base href=\"http://cdn.h.com/\">\n<script src=\"m.js\" integrity=\"sha384-x\" "
      "crossorigin=\"anonymous\"></script></head>";
  const struct {
    const char* baseAddress;
    const char* expected;
  } cases[] = {
      {"http://cdn.h.com/", "<head>\r\n<script src=\"js/m.js\"></script></head>"},
      {"", "<head><base href=\"http://cdn.h.com/\">\r\n<script src=\"js/m.js\"></script></head>"},
  };
  for (const auto& c : cases) {
    Start(SaveLayout::ByFileType);
    state.baseAddress = c.baseAddress;
    state.pageRawRefs = {"m.js"};
    Save("index.html", page);
    LocalizePage(run);
    EXPECT_EQ(Saved("index.html"), c.expected) << c.baseAddress;
  }
}

TEST_F(LocalizeTest, StylesheetReferencesAreRelativeToTheStylesheet) {
  const std::string css =
      "a{background:url(../img/bg.gif)}\n\n@import url(print.css);\n"
      "b{background:url(img/*.gif)}\nc{background:url(img/bg.gif)}\n";
  const struct {
    SaveLayout layout;
    const char* stylesheet;
    const char* savedAs;
    const char* expected;
  } cases[] = {
      {SaveLayout::ByFileType, "http://h.com/css/main.css", "css/main.css",
       "a{background:url(../images/bg.gif)}\r\n@import url(../css/print.css);\r\n"
       "b{background:url(img/*.gif)}\r\nc{background:url(../images/bg.gif)}\r\n"},
      {SaveLayout::ByPagePath, "http://h.com/css/main.css", "css/main.css",
       "a{background:url(../img/bg.gif)}\r\n@import url(../css/print.css);\r\n"
       "b{background:url(img/*.gif)}\r\nc{background:url(../img/bg.gif)}\r\n"},
      // Saved directly in the save folder: its references need no "../".
      {SaveLayout::ByPagePath, "http://h.com/root.css", "root.css",
       "a{background:url(img/bg.gif)}\r\n@import url(css/print.css);\r\n"
       "b{background:url(img/*.gif)}\r\nc{background:url(img/bg.gif)}\r\n"},
  };
  for (const auto& c : cases) {
    Start(c.layout);
    state.stylesheetImageRawRefs = {"../img/bg.gif", "img/*.gif", "img/bg.gif"};
    state.stylesheetImageAddresses = {"http://h.com/img/bg.gif", "http://h.com/img/x.gif",
                                      "http://h.com/img/bg.gif"};
    state.importRawRefs = {"print.css"};
    state.importAddresses = {"http://h.com/css/print.css"};
    Save(c.savedAs, css);
    LocalizeStylesheets(run, {c.stylesheet});
    EXPECT_EQ(Saved(c.savedAs), c.expected) << c.stylesheet;
  }
}

// A file that could not be saved is referenced by its absolute address, dot segments resolved,
// in the page and in stylesheets (without the "../" of a stylesheet in a sub-folder); a saved
// file's reference keeps its fragment and loses its query.
TEST_F(LocalizeTest, UnsavedFilesPointAtTheWebAndSavedOnesAtTheirNames) {
  Start(SaveLayout::ByFileType);
  for (const char* gone : {"http://h.com/d/../img/gone.gif", "http://h.com/css/../img/bg.gif"})
    state.ledger.MarkFailed(RequestAddressOf(gone), {FetchError::Kind::HttpStatus, 404, ""});
  state.pageRawRefs = {"../img/gone.gif", "icons.svg#home", "font.woff2?v=4.7"};
  Save(
      "index.html",
      "<img src=\"../img/gone.gif\"><use href=\"icons.svg#home\"><link href=\"font.woff2?v=4.7\">");
  LocalizePage(run);
  EXPECT_EQ(Saved("index.html"),
            "<img src=\"http://h.com/img/gone.gif\"><use href=\"other/icons.svg#home\">"
            "<link href=\"other/font.woff2\">");

  state.stylesheetImageRawRefs = {"../img/bg.gif", "ok.gif"};
  state.stylesheetImageAddresses = {"http://h.com/css/../img/bg.gif", "http://h.com/css/ok.gif"};
  Save("css/s.css", "a{background:url(../img/bg.gif)}b{background:url(ok.gif)}");
  LocalizeStylesheets(run, {"http://h.com/css/s.css"});
  EXPECT_EQ(Saved("css/s.css"),
            "a{background:url(http://h.com/img/bg.gif)}b{background:url(../images/ok.gif)}");
}

// Two different files of the same name are saved and referenced under their own names.
TEST_F(LocalizeTest, ReferencesUseTheNamesGivenWhenSaved) {
  Start(SaveLayout::ByFileType);
  state.ledger.MarkSaved(RequestAddressOf("http://h.com/d/a/style.css"), "css/style.css", "", {});
  state.ledger.MarkSaved(RequestAddressOf("http://h.com/d/b/style.css"), "css/style-2.css", "", {});
  state.ledger.MarkSaved(RequestAddressOf("http://h.com/d/list.php?id=2"), "other/list.php", "",
                         {});
  state.ledger.MarkSaved(RequestAddressOf("http://h.com/d/list.php?id=3"), "other/list-2.php", "",
                         {});
  state.pageRawRefs = {"a/style.css", "b/style.css", "list.php?id=2", "list.php?id=3"};
  Save("index.html",
       "<link href=\"a/style.css\"><link href=\"b/style.css\">"
       "<img src=\"list.php?id=2\"><img src=\"list.php?id=3\">");
  LocalizePage(run);
  EXPECT_EQ(Saved("index.html"),
            "<link href=\"css/style.css\"><link href=\"css/style-2.css\">"
            "<img src=\"other/list.php\"><img src=\"other/list-2.php\">");
}

TEST_F(LocalizeTest, StylesheetSavedOnceForSeveralAddressesIsRewrittenOnce) {
  Start(SaveLayout::ByFileType);
  state.stylesheetImageRawRefs = {"j.gif"};
  state.stylesheetImageAddresses = {"http://h.com/j.gif"};
  Save("css/a.css", "x{background:url(j.gif)}");
  LocalizeStylesheets(run, {"http://h.com/css/a.css", "http://h.com/css/a.css?v=1"});
  EXPECT_EQ(Saved("css/a.css"), "x{background:url(../images/j.gif)}");
  EXPECT_EQ(status.Text(), Line("开始本地化文件： " + dir.Folder() + "css/a.css"));
}

TEST_F(LocalizeTest, ScriptsGetLocalReferencesAndKeepTheirEmptyLines) {
  Start(SaveLayout::ByFileType);
  state.scriptRawRefs = {"pic/a.gif"};
  // Normalised once already by the pipeline's stylesheet step; listed twice.
  const std::string disk = dir.Folder() + "js/m.js";
  state.scriptFiles = {disk, disk};
  Save("js/m.js", "var a = 'pic/a.gif';\r\n\r\n\nb();\n");
  LocalizeScripts(run);
  EXPECT_EQ(Saved("js/m.js"), "var a = 'images/a.gif';\r\n\r\n\r\nb();\r\n");
  EXPECT_EQ(status.Text(), Line("开始本地化文件： " + disk));
}

TEST_F(LocalizeTest, EveryByteAfterAZeroByteIsKeptAndRewritten) {
  Start(SaveLayout::ByFileType);
  state.pageRawRefs = {"a.gif"};
  Save("index.html", "<p>a\0b</p>\n<img src=\"a.gif\">\n"s);
  LocalizePage(run);
  EXPECT_EQ(Saved("index.html"), "<p>a\0b</p>\r\n<img src=\"images/a.gif\">\r\n"s);
}

TEST_F(LocalizeTest, MissingFilesAreSkippedWithTheirStartLineOnly) {
  Start(SaveLayout::ByFileType);
  state.pageRawRefs = {"a.gif"};
  state.scriptFiles = {dir.Folder() + "js/gone.js"};
  LocalizePage(run);
  LocalizeStylesheets(run, {"http://h.com/css/gone.css"});
  LocalizeScripts(run);
  EXPECT_EQ(status.Text(), Line("开始本地化文件： " + job.pageSavePath) +
                               Line("开始本地化文件： " + dir.Folder() + "css/gone.css") +
                               Line("开始本地化文件： " + dir.Folder() + "js/gone.js"));
  EXPECT_FALSE(fs::exists(job.pageSavePath));
  EXPECT_FALSE(fs::exists(dir.path() / "css/gone.css"));
  EXPECT_FALSE(fs::exists(dir.path() / "js/gone.js"));
}

// A path that exists but cannot be read is a folder here: that holds also when the tests run as
// root, for whom file permissions do not stop a read.
TEST_F(LocalizeTest, UnreadableFilesAreLeftAsTheyWereWithALine) {
  Start(SaveLayout::ByFileType);
  state.pageRawRefs = {"a.gif"};
  fs::create_directory(job.pageSavePath);
  const std::string css = dir.Folder() + "css/a.css";
  fs::create_directory(css);
  LocalizePage(run);
  LocalizeStylesheets(run, {"http://h.com/css/a.css"});
  EXPECT_EQ(status.Text(), Line("开始本地化文件： " + job.pageSavePath) +
                               Line("跳过无法读取的文件： " + job.pageSavePath) +
                               Line("开始本地化文件： " + css) +
                               Line("跳过无法读取的文件： " + css));
  EXPECT_TRUE(fs::is_directory(job.pageSavePath));
  EXPECT_TRUE(fs::is_directory(css));
}

TEST_F(LocalizeTest, UnreadableByPermissionIsNotOverwritten) {
  Start(SaveLayout::ByFileType);
  Save("index.html", "<img src=\"a.gif\">\n");
  fs::permissions(job.pageSavePath, fs::perms::none);
  if (!ReadFileBytes(job.pageSavePath).empty()) GTEST_SKIP() << "permissions do not stop reads";
  state.pageRawRefs = {"a.gif"};
  LocalizePage(run);
  fs::permissions(job.pageSavePath, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Saved("index.html"), "<img src=\"a.gif\">\n");
  EXPECT_NE(status.Text().find("跳过无法读取的文件： " + job.pageSavePath), std::string::npos);
}

TEST_F(LocalizeTest, EmptyListsWriteAndLogNothing) {
  Start(SaveLayout::ByFileType);
  LocalizeStylesheets(run, {});
  LocalizeScripts(run);
  EXPECT_EQ(status.Text(), "");
}

}  // namespace
}  // namespace zandrel::testing
