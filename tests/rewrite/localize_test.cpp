#include "rewrite/localize.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/job_operations.h"
#include "paths/address.h"
#include "paths/local_path.h"
#include "paths/request_address_of.h"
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

  // The run saved the address's file under the name the run gives it.
  void MarkSaved(const std::string& address) {
    const std::string name = LocalPath(address, job, state);
    state.ledger.MarkSaved(RequestAddressOf(address), name, DiskPath(job, state, name), {});
  }
  // References as a scan finds them, each with its address; files the run has not dealt with
  // are saved.
  FoundReferences Found(std::vector<std::pair<std::string, std::string>> writtenAndAddress) {
    FoundReferences found;
    for (auto& [written, address] : writtenAndAddress) {
      if (!state.ledger.Find(RequestAddressOf(address))) MarkSaved(address);
      found.push_back({written, address, false});
    }
    return found;
  }
  // The same for references of the page, resolved against it.
  FoundReferences OnPage(std::vector<std::string> written) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::string& reference : written) {
      std::string address = ResolveAddress(
          reference, "", {job.pageDirectoryAddress, state.baseAddress, Stepping::Byte});
      pairs.emplace_back(std::move(reference), std::move(address));
    }
    return Found(std::move(pairs));
  }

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
    Save("index.html", page);
    LocalizePage(run, OnPage({"a.css", "pic/logo.gif", "pic/logo.gif"}));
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
  Save("index.html",
       "<a href=\"pic/logo.gif\"><img src=\"pic/logo.gif\"></a><a href=\"p.html#x\">x</a>");
  LocalizePage(run, OnPage({"pic/logo.gif"}));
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
    Save("index.html", page);
    LocalizePage(run, OnPage({"m.js"}));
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
    const FoundReferences images = Found({{"../img/bg.gif", "http://h.com/img/bg.gif"},
                                          {"img/*.gif", "http://h.com/img/x.gif"},
                                          {"img/bg.gif", "http://h.com/img/bg.gif"}});
    const FoundReferences imports = Found({{"print.css", "http://h.com/css/print.css"}});
    MarkSaved(c.stylesheet);
    Save(c.savedAs, css);
    LocalizeStylesheets(run, {c.stylesheet}, images, imports);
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
  Save(
      "index.html",
      "<img src=\"../img/gone.gif\"><use href=\"icons.svg#home\"><link href=\"font.woff2?v=4.7\">");
  LocalizePage(run, OnPage({"../img/gone.gif", "icons.svg#home", "font.woff2?v=4.7"}));
  EXPECT_EQ(Saved("index.html"),
            "<img src=\"http://h.com/img/gone.gif\"><use href=\"other/icons.svg#home\">"
            "<link href=\"other/font.woff2\">");

  const FoundReferences images = Found(
      {{"../img/bg.gif", "http://h.com/css/../img/bg.gif"}, {"ok.gif", "http://h.com/css/ok.gif"}});
  MarkSaved("http://h.com/css/s.css");
  Save("css/s.css", "a{background:url(../img/bg.gif)}b{background:url(ok.gif)}");
  LocalizeStylesheets(run, {"http://h.com/css/s.css"}, images, {});
  EXPECT_EQ(Saved("css/s.css"),
            "a{background:url(http://h.com/img/bg.gif)}b{background:url(../images/ok.gif)}");
}

// A file the run left out is referenced as a failed one is: by its absolute address.
TEST_F(LocalizeTest, FilesNotRequestedPointAtTheWeb) {
  Start(SaveLayout::ByFileType);
  state.ledger.MarkNotRequested(RequestAddressOf("http://h.com/d/img/guess.gif"));
  Save("index.html", "<img src=\"img/./guess.gif\"><img src=\"ok.gif\">");
  LocalizePage(run, OnPage({"img/./guess.gif", "ok.gif"}));
  EXPECT_EQ(Saved("index.html"),
            "<img src=\"http://h.com/d/img/guess.gif\"><img src=\"images/ok.gif\">");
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
  Save("index.html",
       "<link href=\"a/style.css\"><link href=\"b/style.css\">"
       "<img src=\"list.php?id=2\"><img src=\"list.php?id=3\">");
  LocalizePage(run, OnPage({"a/style.css", "b/style.css", "list.php?id=2", "list.php?id=3"}));
  EXPECT_EQ(Saved("index.html"),
            "<link href=\"css/style.css\"><link href=\"css/style-2.css\">"
            "<img src=\"other/list.php\"><img src=\"other/list-2.php\">");
}

TEST_F(LocalizeTest, StylesheetSavedOnceForSeveralAddressesIsRewrittenOnce) {
  Start(SaveLayout::ByFileType);
  const FoundReferences images = Found({{"j.gif", "http://h.com/j.gif"}});
  MarkSaved("http://h.com/css/a.css");
  Save("css/a.css", "x{background:url(j.gif)}");
  LocalizeStylesheets(run, {"http://h.com/css/a.css", "http://h.com/css/./a.css#top"}, images, {});
  EXPECT_EQ(Saved("css/a.css"), "x{background:url(../images/j.gif)}");
  EXPECT_EQ(status.Text(), Line("开始本地化文件： " + dir.Folder() + "css/a.css"));
}

TEST_F(LocalizeTest, ScriptsGetLocalReferencesAndKeepTheirEmptyLines) {
  Start(SaveLayout::ByFileType);
  // Listed twice; its line ends are partly CR LF already.
  const std::string disk = dir.Folder() + "js/m.js";
  Save("js/m.js", "var a = 'pic/a.gif';\r\n\r\n\nb();\n");
  LocalizeScripts(run, {{disk, false, {}}, {disk, false, {}}}, {}, OnPage({"pic/a.gif"}));
  EXPECT_EQ(Saved("js/m.js"), "var a = 'images/a.gif';\r\n\r\n\r\nb();\r\n");
  EXPECT_EQ(status.Text(), Line("开始本地化文件： " + disk));
}

// Names come from the ledger alone: a reference to a file the run has not dealt with stays as
// written, whatever name its address would get.
TEST_F(LocalizeTest, ReferencesToFilesNotDealtWithStayAsWritten) {
  Start(SaveLayout::ByFileType);
  Save("index.html", "<img src=\"a.gif\"><img src=\"b.gif\">");
  FoundReferences page = OnPage({"a.gif"});
  page.push_back({"b.gif", "http://h.com/d/b.gif", false});
  LocalizePage(run, page);
  EXPECT_EQ(Saved("index.html"), "<img src=\"images/a.gif\"><img src=\"b.gif\">");
}

// A script is rewritten once, from the bytes it came with: its own references (also those the
// page found first), the images of every script, and the page's references when it names
// stylesheets.
TEST_F(LocalizeTest, ScriptsTakeTheirOwnAndThePagesReferences) {
  Start(SaveLayout::ByFileType);
  const std::string text = "load('s.css'); i.src = 'img/c.gif'; logo = 'logo.png';\n";
  Save("js/a.js", text);
  Save("js/b.js", text);
  const FoundReferences page = OnPage({"logo.png", "s.css"});
  FoundReferences own = OnPage({"img/c.gif"});
  own.front().seenBefore = true;
  LocalizeScripts(run,
                  {{dir.Folder() + "js/a.js", true, own}, {dir.Folder() + "js/b.js", false, own}},
                  page, {});
  EXPECT_EQ(Saved("js/a.js"),
            "load('css/s.css'); i.src = 'images/c.gif'; logo = 'images/logo.png';\r\n");
  EXPECT_EQ(Saved("js/b.js"), "load('s.css'); i.src = 'images/c.gif'; logo = 'logo.png';\r\n");
}

TEST_F(LocalizeTest, EveryByteAfterAZeroByteIsKeptAndRewritten) {
  Start(SaveLayout::ByFileType);
  Save("index.html", "<p>a\0b</p>\n<img src=\"a.gif\">\n"s);
  LocalizePage(run, OnPage({"a.gif"}));
  EXPECT_EQ(Saved("index.html"), "<p>a\0b</p>\r\n<img src=\"images/a.gif\">\r\n"s);
}

TEST_F(LocalizeTest, MissingFilesAreSkippedWithTheirStartLineOnly) {
  Start(SaveLayout::ByFileType);
  const FoundReferences page = OnPage({"a.gif"});
  LocalizePage(run, page);
  LocalizeStylesheets(run, {"http://h.com/css/gone.css"}, {}, {});
  LocalizeScripts(run, {{dir.Folder() + "js/gone.js", false, {}}}, page, {});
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
  fs::create_directory(job.pageSavePath);
  const std::string css = dir.Folder() + "css/a.css";
  fs::create_directories(css);  // with css/, which no preparation makes
  LocalizePage(run, OnPage({"a.gif"}));
  LocalizeStylesheets(run, {"http://h.com/css/a.css"}, {}, {});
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
  LocalizePage(run, OnPage({"a.gif"}));
  fs::permissions(job.pageSavePath, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Saved("index.html"), "<img src=\"a.gif\">\n");
  EXPECT_NE(status.Text().find("跳过无法读取的文件： " + job.pageSavePath), std::string::npos);
}

TEST_F(LocalizeTest, EmptyListsWriteAndLogNothing) {
  Start(SaveLayout::ByFileType);
  LocalizeStylesheets(run, {}, {}, {});
  LocalizeScripts(run, {}, {}, {});
  EXPECT_EQ(status.Text(), "");
}

}  // namespace
}  // namespace zandrel::testing
