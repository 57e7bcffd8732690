// Writing saved files: the rename as the only way a file appears, permissions kept, and nothing
// written through a symbolic link planted in the save folder.
#include "run/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "run/fetch_error.h"
#include "support/temp_dir.h"

namespace zandrel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Every entry under a folder (links not followed), relative to it.
std::vector<std::string> Entries(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    names.push_back(fs::relative(entry.path(), root).string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(save());
    fs::create_directories(outside());
  }
  fs::path save() const { return dir.path() / "save"; }
  fs::path outside() const { return dir.path() / "outside"; }
  std::string SaveFolder() const { return save().string() + "/"; }

  TempDir dir;
};

TEST_F(FileIoTest, NewFileGetsTheUmaskAndAReplacedFileKeepsItsMode) {
  const mode_t mask = ::umask(022);
  ::umask(mask);  // read back: the writers create with 0666 less the process's umask
  const std::string fresh = SaveFolder() + "fresh.css";
  EXPECT_TRUE(WriteWholeFile(fresh, "a", SaveFolder()));
  EXPECT_EQ(ModeOf(fresh), 0666 & ~mask);

  for (mode_t mode : {0600, 0640, 0755}) {
    const std::string kept = SaveFolder() + "kept.js";
    WriteFileBytes(kept, "old");
    fs::permissions(kept, static_cast<fs::perms>(mode));
    EXPECT_TRUE(WriteWholeFile(kept, "new", SaveFolder()));
    EXPECT_EQ(ReadFileBytes(kept), "new");
    EXPECT_EQ(ModeOf(kept), mode);
  }
  EXPECT_EQ(Entries(save()), (std::vector<std::string>{"fresh.css", "kept.js"}));
}

// Links planted where a writer goes: at its temporary names, at a folder of the save folder,
// and at the file's own name. Nothing outside the save folder changes.
TEST_F(FileIoTest, PlantedSymbolicLinksAreNeverWrittenThrough) {
  const fs::path target = outside() / "target.txt";
  WriteFileBytes(target, "untouched");
  std::vector<std::string> tried;
  int next = 0;
  auto names = [&] {
    tried.push_back(".planted" + std::to_string(next++) + ".zandrel-part");
    return tried.back();
  };
  // The first two names a writer will try lead outside.
  fs::create_symlink(target, save() / ".planted0.zandrel-part");
  fs::create_symlink(outside() / "dangling", save() / ".planted1.zandrel-part");

  EXPECT_TRUE(WriteWholeFile(SaveFolder() + "page.html", "page", SaveFolder(), names));
  EXPECT_EQ(ReadFileBytes(save() / "page.html"), "page");
  EXPECT_EQ(tried.size(), 3u);
  EXPECT_TRUE(fs::is_symlink(save() / ".planted0.zandrel-part"));
  EXPECT_FALSE(fs::exists(save() / ".planted2.zandrel-part"));

  // A folder of the save folder that is a link to a folder outside it.
  fs::create_directory_symlink(outside(), save() / "images");
  fs::create_directories(save() / "css");
  fs::create_directory_symlink(outside(), save() / "css" / "deeper");
  const struct {
    const char* relative;
    const char* link;
  } linked[] = {
      {"images/a.gif", "images"}, {"images/target.txt", "images"}, {"css/deeper/b.css", "deeper"}};
  for (const auto& c : linked) {
    const auto written = WriteWholeFile(SaveFolder() + c.relative, "evil", SaveFolder());
    ASSERT_FALSE(written) << c.relative;
    EXPECT_EQ(written.error().kind, FileError::Kind::LinkInPath) << c.relative;
    EXPECT_EQ(written.error().path, c.link);
    EXPECT_EQ(FileErrorText(written.error()), std::string("文件夹是符号链接：") + c.link);
  }
  for (const std::string& away : {SaveFolder() + "../outside/x.gif", dir.Folder() + "x.gif"}) {
    const auto written = WriteWholeFile(away, "evil", SaveFolder());
    ASSERT_FALSE(written) << away;
    EXPECT_EQ(written.error().kind, FileError::Kind::OutsideFolder) << away;
  }

  // A link at the file's own name is replaced by the file, not written through.
  fs::create_symlink(target, save() / "style.css");
  EXPECT_TRUE(WriteWholeFile(SaveFolder() + "style.css", "css", SaveFolder()));
  EXPECT_FALSE(fs::is_symlink(save() / "style.css"));
  EXPECT_EQ(ReadFileBytes(save() / "style.css"), "css");

  EXPECT_EQ(ReadFileBytes(target), "untouched");
  EXPECT_EQ(Entries(outside()), (std::vector<std::string>{"target.txt"}));
}

TEST_F(FileIoTest, FailedWriteLeavesTheEarlierFileAndNoTemporaryFile) {
  WriteFileBytes(save() / "a.css", "earlier");
  fs::create_directories(save() / "a.css.dir");
  // The rename over a folder fails: the earlier file and the folder stay, the part file goes.
  const struct {
    const char* relative;
    FileError::Kind kind;
  } refused[] = {{"a.css.dir", FileError::Kind::NotAFile},
                 {"missing/a.css", FileError::Kind::NotFound},
                 {"a.css/b.css", FileError::Kind::NotFound}};
  for (const auto& c : refused) {
    const auto written = WriteWholeFile(SaveFolder() + c.relative, "new", SaveFolder());
    ASSERT_FALSE(written) << c.relative;
    EXPECT_EQ(written.error().kind, c.kind) << c.relative;
  }
  EXPECT_EQ(ReadFileBytes(save() / "a.css"), "earlier");
  EXPECT_EQ(Entries(save()), (std::vector<std::string>{"a.css", "a.css.dir"}));
}

TEST_F(FileIoTest, TemporaryNamesAreFreshAndTheChosenFolderMayLieBehindALink) {
  // Names are fresh each time, so writers of one folder (two runs) never share one.
  EXPECT_NE(RandomTemporaryName(), RandomTemporaryName());
  EXPECT_TRUE(RandomTemporaryName().ends_with(".zandrel-part"));
  // Without a folder to stay in, the file's own folder may lie behind a link.
  fs::create_directory_symlink(outside(), save() / "linked");
  EXPECT_TRUE(WriteWholeFile(SaveFolder() + "linked/log.txt", "log"));
  EXPECT_EQ(ReadFileBytes(outside() / "log.txt"), "log");
  EXPECT_TRUE(WriteWholeFile(SaveFolder() + "linked/in.txt", "in", SaveFolder() + "linked/"));
}

TEST_F(FileIoTest, ReadingTellsAMissingFileFromOneThatIsNoFile) {
  WriteFileBytes(save() / "a.css", std::string("p{}\0tail", 8));
  const auto read = ReadWholeFile(SaveFolder() + "a.css");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, std::string("p{}\0tail", 8));

  const struct {
    const char* relative;
    FileError::Kind kind;
  } refused[] = {{"missing.css", FileError::Kind::NotFound},
                 {"a.css/b.css", FileError::Kind::NotFound},
                 {"", FileError::Kind::NotAFile}};
  for (const auto& c : refused) {
    const auto failed = ReadWholeFile(SaveFolder() + c.relative);
    ASSERT_FALSE(failed) << c.relative;
    EXPECT_EQ(failed.error().kind, c.kind) << c.relative;
    EXPECT_EQ(failed.error().path, SaveFolder() + c.relative);
  }
}

// The system's errors as the status lines and messages word them.
TEST(FileError, KindsAndWordsFromTheSystemsErrors) {
  const struct {
    int errorNumber;
    FileError::Kind kind;
    const char* words;
  } cases[] = {
      {ENOENT, FileError::Kind::NotFound, "文件或文件夹不存在"},
      {EACCES, FileError::Kind::AccessDenied, "没有权限"},
      {ENOSPC, FileError::Kind::NoSpace, "磁盘空间不足"},
      {EDQUOT, FileError::Kind::NoSpace, "磁盘空间不足"},
      {EROFS, FileError::Kind::ReadOnly, "文件系统只读"},
      {EIO, FileError::Kind::Other, "文件系统错误 5"},
  };
  for (const auto& c : cases) {
    const FileError error = FileErrorFromErrno(c.errorNumber, "x/a.css");
    EXPECT_EQ(error.kind, c.kind) << c.errorNumber;
    EXPECT_EQ(error.code, std::error_code(c.errorNumber, std::generic_category()));
    EXPECT_EQ(FileErrorText(error), c.words) << c.errorNumber;
  }
  // A file that arrived but could not be written fails its download with these words.
  EXPECT_EQ(FetchErrorText(WriteFailure(FileErrorFromErrno(ENOSPC, "a.gif"))), "磁盘空间不足");
}

}  // namespace
}  // namespace zandrel
