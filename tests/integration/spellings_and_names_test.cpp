// One file, one name, one line: spellings of one address are one request and one file; a
// reference broken over lines is one address with one status line and one mapping record; names
// longer than the disk takes are shortened, and the page references the shortened names. In both
// layouts.
#include <filesystem>
#include <map>

#include "integration/grab_fixture.h"
#include "support/layouts.h"

namespace zandrel::testing {
namespace {

const std::string kGif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);

class SpellingsAndNamesTest : public GrabTest, public ::testing::WithParamInterface<SaveLayout> {
 protected:
  // The saved files under the page's folder (not the page itself), by relative path.
  std::map<std::string, std::string> SavedFiles() const {
    std::map<std::string, std::string> files;
    const std::filesystem::path site = dir.path() / "site";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(site))
      if (entry.is_regular_file() && entry.path().filename() != "index.html")
        files[entry.path().lexically_relative(site).string()] = ReadFileBytes(entry.path());
    return files;
  }
  std::string ImageFolder(const std::string& serverFolder) const {
    return GetParam() == SaveLayout::ByFileType ? "images/" : serverFolder + "/";
  }
};

TEST_P(SpellingsAndNamesTest, SpellingsOfOneImageAreOneRequestAndOneFile) {
  const std::string host = server.Url("").substr(std::string("http://").size());
  server.Serve("/p/index.html", "<img src=\"http://" + host + "/p/img/a.gif\">\n" +
                                    "<img src=\"HTTP://" + host + "/p/img/a.gif\">\n" +
                                    "<img src=\"img/../img/a.gif\">\n");
  server.Serve("/p/img/a.gif", kGif);
  const GrabOutcome run = Grab(server.Url("/p/index.html"), GetParam());
  ASSERT_TRUE(run.saved) << run.status;
  EXPECT_EQ(server.CountOf("/p/img/a.gif"), 1u);
  const std::string name = ImageFolder("img") + "a.gif";
  EXPECT_EQ(SavedFiles(), (std::map<std::string, std::string>{{name, kGif}}));
  const std::string reference = "<img src=\"" + name + "\">\r\n";
  EXPECT_EQ(Saved("index.html"), reference + reference + reference);
}

// A reference broken by CR LF reads as one address: one line, one record, a name without control
// characters. Read that way, "nl" CR LF "X-Evil: 1.gif" names the scheme "nlX-Evil:", so it is no
// address to fetch at all; behind a folder the ":" is part of the path.
TEST_P(SpellingsAndNamesTest, AReferenceBrokenOverLinesIsOneAddress) {
  const struct {
    const char* written;
    size_t files;
  } cases[] = {{"img/nl\r\nX-Evil: 1.gif", 1}, {"nl\r\nX-Evil: 1.gif", 0}};
  for (const auto& c : cases) {
    server.Serve("/n/index.html", "<p><img src=\"" + std::string(c.written) + "\"></p>\n");
    for (const char* path : {"/n/img/nlX-Evil:1.gif", "/n/img/nlX-Evil:%201.gif"})
      server.Serve(path, kGif);
    std::filesystem::remove_all(dir.path() / "site");
    const GrabOutcome run = Grab(server.Url("/n/index.html"), GetParam());
    ASSERT_TRUE(run.saved) << run.status;

    EXPECT_EQ(DownloadLines(run.status).size(), c.files) << run.status;
    EXPECT_EQ(MappingRecords(run.mapping).size(), c.files + 1) << run.mapping;  // and the page
    EXPECT_EQ(run.status.find("\r\nX-Evil"), std::string::npos) << run.status;
    EXPECT_EQ(run.mapping.find("\r\nX-Evil"), std::string::npos) << run.mapping;
    const std::map<std::string, std::string> files = SavedFiles();
    ASSERT_EQ(files.size(), c.files);
    for (const auto& [name, bytes] : files) {
      for (unsigned char ch : name) EXPECT_GE(ch, 0x20) << name;
      EXPECT_EQ(name, ImageFolder("img") + "nlX-Evil:1.gif");
      EXPECT_EQ(bytes, kGif);
    }
  }
}

TEST_P(SpellingsAndNamesTest, NamesTooLongForTheDiskAreShortenedAndReferenced) {
  const std::string name250 = std::string(246, 'a') + ".gif";
  const std::string name300 = std::string(296, 'a') + ".gif";
  server.Serve("/l/index.html", "<img src=\"" + name250 + "\">\n<img src=\"" + name300 + "\">\n");
  server.Serve("/l/" + name250, kGif);
  server.Serve("/l/" + name300, "GIF300");
  const GrabOutcome run = Grab(server.Url("/l/index.html"), GetParam());
  ASSERT_TRUE(run.saved) << run.status;
  EXPECT_EQ(run.status.find("下载失败"), std::string::npos) << run.status;

  const std::map<std::string, std::string> files = SavedFiles();
  ASSERT_EQ(files.size(), 2u);
  std::string page = Saved("index.html");
  for (const auto& [path, bytes] : files) {
    const std::string name = std::filesystem::path(path).filename().string();
    EXPECT_EQ(name.size(), 200u) << name;
    EXPECT_EQ(path.substr(0, ImageFolder("l").size()), ImageFolder("l"));
    EXPECT_EQ(name.substr(name.size() - 4), ".gif");
    // The page leads to each file by its shortened name.
    const std::string reference = "<img src=\"" + path + "\">";
    EXPECT_NE(page.find(reference), std::string::npos) << page;
  }
  EXPECT_EQ(
      files.begin()->second == kGif ? std::next(files.begin())->second : files.begin()->second,
      "GIF300");
}

INSTANTIATE_TEST_SUITE_P(Layouts, SpellingsAndNamesTest, BothLayouts(), LayoutName);

}  // namespace
}  // namespace zandrel::testing
