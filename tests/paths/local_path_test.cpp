#include "paths/local_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "paths/request_address_of.h"
#include "support/temp_dir.h"

namespace zandrel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFileBytes;
using namespace std::string_literals;

class LocalPathFixture : public ::testing::Test {
 protected:
  LocalPathFixture() {
    job.saveFolder = temp.Folder();
    for (const char* kind : {"IMG", "JS", "CSS", "SWF", "OTHER"}) {
      fs::create_directory(temp.path() / ResourceKindFolder(kind));
    }
  }

  std::string PathOf(std::string_view address, SaveLayout layout) {
    job.layout = layout;
    return LocalPath(address, job, state);
  }

  // The run saved the address's file under the name.
  void Give(std::string_view address, const std::string& name) {
    state.ledger.MarkSaved(RequestAddressOf(address), name, job.saveFolder + name, {});
  }

  TempDir temp;
  GrabJob job;
  RunState state;
};

struct LayoutCase {
  std::string address;
  std::string byFileType;
  std::string byPagePath;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.address); }

class LocalPathLayoutTest : public LocalPathFixture,
                            public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LocalPathLayoutTest, BothLayouts) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(PathOf(c.address, SaveLayout::ByFileType), c.byFileType) << c.address;
  EXPECT_EQ(PathOf(c.address, SaveLayout::ByPagePath), c.byPagePath) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalPathLayoutTest,
    ::testing::Values(
        LayoutCase{"http://www.site.com/news/img/a.gif?v=3", "images/a.gif", "img/a.gif"},
        LayoutCase{"http://www.site.com/a/b/c.JS", "js/c.JS", "b/c.JS"},
        LayoutCase{"http://www.site.com/logo.png", "images/logo.png", "logo.png"},
        // The query is never part of a saved name.
        LayoutCase{"http://www.site.com/data/list.php?id=2", "other/list.php", "data/list.php"},
        LayoutCase{"http://www.site.com/f/font.woff2?v=4.7.0#iefix", "other/font.woff2",
                   "f/font.woff2"},
        LayoutCase{"http://www.site.com/i/icons.svg#home", "other/icons.svg", "i/icons.svg"},
        LayoutCase{"http://www.site.com/font/x.woff", "other/x.woff", "font/x.woff"},
        // A "." in the query does not make the extension.
        LayoutCase{"http://www.site.com/img/a.gif?v=1.2", "images/a.gif", "img/a.gif"},
        LayoutCase{"http://www.site.com/s/main.css", "css/main.css", "s/main.css"},
        LayoutCase{"http://www.site.com/f/intro.swf", "swf/intro.swf", "f/intro.swf"},
        LayoutCase{"HTTP://www.site.com/a/pic.bmp", "images/pic.bmp", "a/pic.bmp"},
        // https and ports are taken off like the plain host.
        LayoutCase{"https://www.site.com/css/main.css", "css/main.css", "css/main.css"},
        LayoutCase{"http://127.0.0.1:8080/img/a.gif", "images/a.gif", "img/a.gif"},
        // The host is taken out wherever it occurs; only the name of the holding folder stays.
        LayoutCase{"http://h.com/x/h.com/y/a.gif", "images/a.gif", "y/a.gif"},
        // A file name without "." takes the extension from the host; its "/" become "_".
        LayoutCase{"http://www.site.com/about", "other/.com_about", ".com_about"},
        LayoutCase{"http://www.site.com/api/items", "other/.com_api_items", "api/.com_api_items"},
        LayoutCase{"http://www.site.com/s.json/data", "js/.json_data", "s.json/.json_data"},
        // A host without a "/" after it stays in the address.
        LayoutCase{"http://www.site.com", "other/www.site.com", "www.site.com"}));

// Files are saved in the order given; each save gives its address its name for the rest of the run.
TEST_F(LocalPathFixture, DistinctAddressesGetDistinctNames) {
  struct Step {
    const char* address;
    SaveLayout layout;
    const char* expected;
  };
  const Step steps[] = {
      {"http://h/a/style.css", SaveLayout::ByFileType, "css/style.css"},
      {"http://h/b/style.css", SaveLayout::ByFileType, "css/style-2.css"},
      {"http://h/c/style.css?v=1", SaveLayout::ByFileType, "css/style-3.css"},
      // The same address, named another way, keeps its name.
      {"http://h/a/./x/../style.css", SaveLayout::ByFileType, "css/style.css"},
      {"http://h/b/style.css#part", SaveLayout::ByFileType, "css/style-2.css"},
      {"http://h/f/x.eot", SaveLayout::ByFileType, "other/x.eot"},
      {"http://h/f/x.eot?#iefix", SaveLayout::ByFileType, "other/x.eot"},
      // One script named with two queries is two files.
      {"http://h/list.php?id=2", SaveLayout::ByFileType, "other/list.php"},
      {"http://h/list.php?id=3", SaveLayout::ByFileType, "other/list-2.php"},
      {"http://h/LICENSE", SaveLayout::ByFileType, "other/http:__h_LICENSE"},
      {"http://g/LICENSE", SaveLayout::ByFileType, "other/http:__g_LICENSE"},
      // Two server folders with the same last name.
      {"http://h/x/img/a.gif", SaveLayout::ByPagePath, "img/a.gif"},
      {"http://h/y/img/a.gif", SaveLayout::ByPagePath, "img/a-2.gif"},
  };
  for (const Step& step : steps) {
    const std::string name = PathOf(step.address, step.layout);
    EXPECT_EQ(name, step.expected) << step.address;
    Give(step.address, name);
  }
  // A name that was only asked for, not given (its file failed), is free for the next address.
  EXPECT_EQ(PathOf("http://h/one/failed.png", SaveLayout::ByFileType), "images/failed.png");
  EXPECT_EQ(PathOf("http://h/two/failed.png", SaveLayout::ByFileType), "images/failed.png");
  // A new run starts with no names given.
  state.Reset();
  EXPECT_EQ(PathOf("http://h/b/style.css", SaveLayout::ByFileType), "css/style.css");
}

struct FromPageCase {
  std::string address;
  std::string expected;
};

void PrintTo(const FromPageCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.address);
}

class PathFromPageTest : public ::testing::TestWithParam<FromPageCase> {};

// The page is http://h/site/docs/index.html: a served copy has it at its root.
TEST_P(PathFromPageTest, WhereTheScriptsOfThePageLook) {
  const FromPageCase& c = GetParam();
  EXPECT_EQ(PathFromPage(c.address, "http://h/site/docs/", Stepping::Byte), c.expected)
      << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathFromPageTest,
    ::testing::Values(
        // In the page's folder, and below it with every folder kept.
        FromPageCase{"http://h/site/docs/README.md", "README.md"},
        FromPageCase{"http://h/site/docs/data/views/main.json", "data/views/main.json"},
        FromPageCase{"http://h/site/docs/js/lib/dep.js?v=2#x", "js/lib/dep.js"},
        // Above the page's folder: a served copy has nothing above its root.
        FromPageCase{"http://h/site/shared/logo.png", "shared/logo.png"},
        FromPageCase{"http://h/img/a/b.png", "img/a/b.png"},
        FromPageCase{"http://h/site/docs.png", "docs.png"},
        // Spelled another way, the same file.
        FromPageCase{"HTTP://H:80/site/docs/./x/../README.md", "README.md"},
        // A name with no extension keeps its name: a server serves it as it is asked for.
        FromPageCase{"http://h/site/docs/api/items", "api/items"},
        // Names that could leave the copy are made safe.
        FromPageCase{"http://h/site/docs/a%2f..%2fb/c.js", "a%2f..%2fb/c.js"},
        FromPageCase{"http://h/site/docs//c.js", "_/c.js"},
        // Another host, or no file name: the by-page-path name.
        FromPageCase{"http://cdn.example/lib/x/app.js", "x/app.js"},
        FromPageCase{"https://h/site/docs/README.md", "docs/README.md"},
        FromPageCase{"http://h:8080/site/docs/README.md", "docs/README.md"}));

TEST_F(LocalPathFixture, PathFromPageOfAFolderAddressIsItsByPagePathName) {
  EXPECT_EQ(PathFromPage("http://h/site/docs/data/", "http://h/site/docs/", Stepping::Byte),
            LocalPathIn("http://h/site/docs/data/", SaveLayout::ByPagePath, state));
}

TEST_F(LocalPathFixture, PathFromPageTooLongTakesTheByPagePathName) {
  std::string deep = "http://h/site/docs/";
  for (int k = 0; k < 40; ++k) deep += std::string(100, 'a' + k % 26) + "/";
  EXPECT_EQ(PathFromPage(deep + "x.js", "http://h/site/docs/", Stepping::Byte),
            std::string(100, 'a' + 39 % 26) + "/x.js");
}

TEST_F(LocalPathFixture, LocalPathFromPageNumbersATakenName) {
  Give("http://h/site/docs/README.md?v=1", "README.md");
  EXPECT_EQ(LocalPathFromPage("http://h/site/docs/README.md?v=2", "http://h/site/docs/", state),
            "README-2.md");
  // An address that has a name keeps it.
  EXPECT_EQ(LocalPathFromPage("http://h/site/docs/README.md?v=1", "http://h/site/docs/", state),
            "README.md");
}

TEST_F(LocalPathFixture, NumberedNamesSkipNamesTakenByTheirOwnAddresses) {
  job.layout = SaveLayout::ByFileType;
  Give("http://h/a/s.css", "css/s.css");
  Give("http://h/s-2.css", "css/s-2.css");
  EXPECT_EQ(LocalPath("http://h/b/s.css", job, state), "css/s-3.css");
  Give("http://h/.hidden", "other/.hidden");
  EXPECT_EQ(LocalPath("http://g/.hidden", job, state), "other/.hidden-2");
}

TEST_F(LocalPathFixture, ToForwardSlashes) {
  EXPECT_EQ(ToForwardSlashes("images\\a.gif", Stepping::Byte), "images/a.gif");
  EXPECT_EQ(ToForwardSlashes("a\\b\\c", Stepping::Byte), "a/b/c");
  EXPECT_EQ(ToForwardSlashes("img/a.gif", Stepping::Byte), "img/a.gif");
  // In GBK text a 0x5C after a lead byte is part of a character, not a separator.
  EXPECT_EQ(ToForwardSlashes("a\x81\x5C\\b", Stepping::Gbk), "a\x81\x5C/b");
}

struct ClassifyCase {
  const char* extension;
  const char* kind;
};

class ClassifyResourceTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyResourceTest, Kind) {
  EXPECT_EQ(ClassifyResource(GetParam().extension), GetParam().kind) << GetParam().extension;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyResourceTest,
    ::testing::Values(ClassifyCase{".gif", "IMG"}, ClassifyCase{".JPG", "IMG"},
                      ClassifyCase{".bmp", "IMG"}, ClassifyCase{".png", "IMG"},
                      ClassifyCase{".js", "JS"}, ClassifyCase{".json", "JS"},
                      ClassifyCase{".jsp", "JS"}, ClassifyCase{".Css", "CSS"},
                      ClassifyCase{".swf", "SWF"}, ClassifyCase{".jpeg", "OTHER"},
                      ClassifyCase{".svg", "OTHER"}, ClassifyCase{".ico", "OTHER"},
                      ClassifyCase{"", "OTHER"},
                      // The first test that holds decides.
                      ClassifyCase{".jsgif", "IMG"}, ClassifyCase{".cssjs", "JS"},
                      ClassifyCase{".pngcss", "CSS"}, ClassifyCase{".swfpng", "IMG"}));

// Naming writes nothing; the folder of a file is made where the file is written.

TEST_F(LocalPathFixture, NamingCreatesNoFolder) {
  EXPECT_EQ(PathOf("http://h.com/news/img/a.gif", SaveLayout::ByPagePath), "img/a.gif");
  EXPECT_EQ(PathOf("http://h.com/deep/a.gif", SaveLayout::ByFileType), "images/a.gif");
  EXPECT_FALSE(fs::exists(temp.path() / "img"));
  EXPECT_FALSE(fs::exists(temp.path() / "deep"));
}

TEST_F(LocalPathFixture, MakeHoldingFolderComparesWholeNamesAndRemakesAGoneFolder) {
  for (const char* local : {"bigimg/a.gif", "img/a.gif", "im/a.gif", "IMG/a.gif"})
    MakeHoldingFolder(job, state, local);
  for (const char* name : {"bigimg", "img", "im", "IMG"})
    EXPECT_TRUE(fs::is_directory(temp.path() / name)) << name;
  fs::remove(temp.path() / "img");
  MakeHoldingFolder(job, state, "img/b.gif");
  EXPECT_TRUE(fs::is_directory(temp.path() / "img"));
  // A file at the root has no folder to make.
  MakeHoldingFolder(job, state, "top.gif");
  EXPECT_FALSE(fs::exists(temp.path() / "top.gif"));
}

TEST_F(LocalPathFixture, MakeHoldingFolderMakesEveryLevelButNoneThroughALink) {
  MakeHoldingFolder(job, state, "assets/js/vendors/jquery.js");
  EXPECT_TRUE(fs::is_directory(temp.path() / "assets/js/vendors"));
  EXPECT_FALSE(fs::exists(temp.path() / "assets/js/vendors/jquery.js"));
  // A link planted in the copy is not followed: nothing is made where it points.
  TempDir elsewhere;
  fs::create_directory_symlink(elsewhere.path(), temp.path() / "linked");
  MakeHoldingFolder(job, state, "linked/deeper/x.js");
  EXPECT_FALSE(fs::exists(elsewhere.path() / "deeper"));
}

TEST_F(LocalPathFixture, FolderCreationFailureIsQuiet) {
  WriteFileBytes(temp.path() / "img", "a file in the way");
  MakeHoldingFolder(job, state, "img/a.gif");
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "img"));
}

// No address leads outside SaveFolder, in either layout.

struct CraftedCase {
  std::string address;
  std::string byFileType;
  std::string byPagePath;
};

void PrintTo(const CraftedCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.address); }

class LocalPathSafetyTest : public LocalPathFixture,
                            public ::testing::WithParamInterface<CraftedCase> {
 protected:
  // The file lies directly in SaveFolder or in one folder below it, and can be written.
  void ExpectWritableInside(const std::string& local) {
    MakeHoldingFolder(job, state, local);
    const fs::path root = fs::weakly_canonical(temp.path());
    const fs::path joined = fs::weakly_canonical(DiskPath(job, state, local));
    const fs::path relative = joined.lexically_relative(root);
    ASSERT_FALSE(relative.empty()) << local;
    ASSERT_NE(*relative.begin(), "..") << local;
    EXPECT_LE(std::distance(relative.begin(), relative.end()), 2) << local;
    for (const fs::path& part : relative) {
      EXPECT_NE(part, ".") << local;
      EXPECT_NE(part, "..") << local;
    }
    {
      std::ofstream out(joined, std::ios::binary | std::ios::trunc);
      out << "x";
      EXPECT_TRUE(out.good()) << local;
    }
    EXPECT_TRUE(fs::is_regular_file(joined)) << local;
  }
};

TEST_P(LocalPathSafetyTest, StaysInsideSaveFolder) {
  const CraftedCase& c = GetParam();
  const std::string byType = PathOf(c.address, SaveLayout::ByFileType);
  EXPECT_EQ(byType, c.byFileType);
  ExpectWritableInside(byType);
  const std::string byPath = PathOf(c.address, SaveLayout::ByPagePath);
  EXPECT_EQ(byPath, c.byPagePath);
  ExpectWritableInside(byPath);
}

TEST_P(LocalPathSafetyTest, StaysInsideSaveFolderInGbkRun) {
  state.stepping = Stepping::Gbk;
  ExpectWritableInside(PathOf(GetParam().address, SaveLayout::ByFileType));
  ExpectWritableInside(PathOf(GetParam().address, SaveLayout::ByPagePath));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalPathSafetyTest,
    ::testing::Values(
        CraftedCase{"http://h/a/../../x.gif", "images/x.gif", "x.gif"},
        CraftedCase{"http://h/p/css/../imp.css", "css/imp.css", "p/imp.css"},
        CraftedCase{"http://h/./x.gif", "images/x.gif", "x.gif"},
        // Escapes are plain characters of a name on disk.
        CraftedCase{"http://h/..%2f../x.gif", "images/x.gif", "..%2f../x.gif"},
        CraftedCase{"http://h/%2e%2e/%2e%2e.gif", "images/%2e%2e.gif", "%2e%2e/%2e%2e.gif"},
        CraftedCase{"http://h/a/..", "other/__", "a/__"},
        CraftedCase{"http://h/a/.", "other/_", "a/_"},
        CraftedCase{"http://h/a\\b/c\\..\\x.gif", "images/c_.._x.gif", "a_b/c_.._x.gif"},
        CraftedCase{"http://h/i\0g/a\0b.gif"s, "images/a_b.gif", "i_g/a_b.gif"},
        CraftedCase{"http://h/a/b", "other/http:__h_a_b", "a/http:__h_a_b"},
        CraftedCase{"http://h/.../x", "other/._x", ".../._x"},
        CraftedCase{"http://h/a/", "other/http:__h_a_", "a/http:__h_a_"},
        CraftedCase{"http://h/", "other/http:__h_", "http:__h_"},
        CraftedCase{"http://h/list.php?u=a/../../b", "other/list.php", "list.php"},
        // Under GBK stepping the 0x81 takes the "/" after it into a character.
        CraftedCase{"http://h/\x81/../x.gif", "images/x.gif", "x.gif"},
        // Addresses without a host, as a relative base address can make them.
        CraftedCase{"/../x.gif", "images/x.gif", "x.gif"},
        CraftedCase{"../../etc/passwd", "other/._etc_passwd", "etc/._etc_passwd"},
        CraftedCase{"..", "other/__", "__"}, CraftedCase{"", "other/_", "_"}));

// GBK runs: the local path keeps the page's bytes, the disk and the user get UTF-8.

TEST_F(LocalPathFixture, GbkRunKeepsPageBytesAndWritesUtf8Names) {
  state.stepping = Stepping::Gbk;
  // 图 = CD BC, 片 = C6 AC in GBK.
  const std::string local = PathOf("http://h.com/\xCD\xBC/\xC6\xAC.gif", SaveLayout::ByPagePath);
  EXPECT_EQ(local, "\xCD\xBC/\xC6\xAC.gif");
  MakeHoldingFolder(job, state, local);
  EXPECT_TRUE(fs::is_directory(temp.path() / "\xE5\x9B\xBE"));
  EXPECT_EQ(DiskPath(job, state, local), temp.Folder() + "\xE5\x9B\xBE/\xE7\x89\x87.gif");
  EXPECT_EQ(ForDisplay(state, local), "\xE5\x9B\xBE/\xE7\x89\x87.gif");
}

TEST_F(LocalPathFixture, BackslashInsideAGbkCharacterStays) {
  // 乗 = 81 5C in GBK: its second byte is not a "\".
  const std::string address = "http://h.com/img/a\x81\x5C.gif";
  state.stepping = Stepping::Gbk;
  const std::string local = PathOf(address, SaveLayout::ByPagePath);
  EXPECT_EQ(local, "img/a\x81\x5C.gif");
  EXPECT_EQ(DiskPath(job, state, local), temp.Folder() + "img/a\xE4\xB9\x97.gif");
  state.stepping = Stepping::Byte;
  EXPECT_EQ(PathOf(address, SaveLayout::ByPagePath), "img/a\x81_.gif");
}

TEST_F(LocalPathFixture, ByteRunLeavesTextsAsTheyAre) {
  const std::string local = PathOf("http://h.com/\xCD\xBC/a.gif", SaveLayout::ByPagePath);
  EXPECT_EQ(DiskPath(job, state, local), temp.Folder() + "\xCD\xBC/a.gif");
  EXPECT_EQ(ForDisplay(state, "\xCD\xBC"), "\xCD\xBC");
  // Control characters never reach a line of their own.
  EXPECT_EQ(ForDisplay(state,
                       "http://h/a\x01"
                       "b\rX\x7f"),
            "http://h/a%01b%0DX%7F");
}

}  // namespace
}  // namespace zandrel
