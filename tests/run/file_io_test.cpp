// Writing saved files: the rename as the only way a file appears, permissions kept, and nothing
// written through a symbolic link planted in the save folder.
#include "run/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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
  EXPECT_EQ(WriteWholeFile(fresh, "a", SaveFolder()), "");
  EXPECT_EQ(ModeOf(fresh), 0666 & ~mask);

  for (mode_t mode : {0600, 0640, 0755}) {
    const std::string kept = SaveFolder() + "kept.js";
    WriteFileBytes(kept, "old");
    fs::permissions(kept, static_cast<fs::perms>(mode));
    EXPECT_EQ(WriteWholeFile(kept, "new", SaveFolder()), "");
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

  EXPECT_EQ(WriteWholeFile(SaveFolder() + "page.html", "page", SaveFolder(), names), "");
  EXPECT_EQ(ReadFileBytes(save() / "page.html"), "page");
  EXPECT_EQ(tried.size(), 3u);
  EXPECT_TRUE(fs::is_symlink(save() / ".planted0.zandrel-part"));
  EXPECT_FALSE(fs::exists(save() / ".planted2.zandrel-part"));

  // A folder of the save folder that is a link to a folder outside it.
  fs::create_directory_symlink(outside(), save() / "images");
  fs::create_directories(save() / "css");
  fs::create_directory_symlink(outside(), save() / "css" / "deeper");
  for (const char* relative : {"images/a.gif", "images/target.txt", "css/deeper/b.css"}) {
    const std::string reason = WriteWholeFile(SaveFolder() + relative, "evil", SaveFolder());
    EXPECT_NE(reason.find("符号链接"), std::string::npos) << relative << ": " << reason;
  }
  EXPECT_EQ(WriteWholeFile(SaveFolder() + "../outside/x.gif", "evil", SaveFolder()),
            "路径离开了保存文件夹");
  EXPECT_NE(WriteWholeFile(dir.Folder() + "outside/x.gif", "evil", SaveFolder()), "");

  // A link at the file's own name is replaced by the file, not written through.
  fs::create_symlink(target, save() / "style.css");
  EXPECT_EQ(WriteWholeFile(SaveFolder() + "style.css", "css", SaveFolder()), "");
  EXPECT_FALSE(fs::is_symlink(save() / "style.css"));
  EXPECT_EQ(ReadFileBytes(save() / "style.css"), "css");

  EXPECT_EQ(ReadFileBytes(target), "untouched");
  EXPECT_EQ(Entries(outside()), (std::vector<std::string>{"target.txt"}));
}

TEST_F(FileIoTest, FailedWriteLeavesTheEarlierFileAndNoTemporaryFile) {
  WriteFileBytes(save() / "a.css", "earlier");
  fs::create_directories(save() / "a.css.dir");
  // The rename over a folder fails: the earlier file and the folder stay, the part file goes.
  EXPECT_NE(WriteWholeFile(SaveFolder() + "a.css.dir", "new", SaveFolder()), "");
  EXPECT_NE(WriteWholeFile(SaveFolder() + "missing/a.css", "new", SaveFolder()), "");
  EXPECT_NE(WriteWholeFile(SaveFolder() + "a.css/b.css", "new", SaveFolder()), "");
  EXPECT_EQ(ReadFileBytes(save() / "a.css"), "earlier");
  EXPECT_EQ(Entries(save()), (std::vector<std::string>{"a.css", "a.css.dir"}));
}

TEST_F(FileIoTest, TemporaryNamesAreFreshAndTheChosenFolderMayLieBehindALink) {
  // Names are fresh each time, so writers of one folder (two runs) never share one.
  EXPECT_NE(RandomTemporaryName(), RandomTemporaryName());
  EXPECT_TRUE(RandomTemporaryName().ends_with(".zandrel-part"));
  // Without a folder to stay in, the file's own folder may lie behind a link.
  fs::create_directory_symlink(outside(), save() / "linked");
  EXPECT_EQ(WriteWholeFile(SaveFolder() + "linked/log.txt", "log"), "");
  EXPECT_EQ(ReadFileBytes(outside() / "log.txt"), "log");
  EXPECT_EQ(WriteWholeFile(SaveFolder() + "linked/in.txt", "in", SaveFolder() + "linked/"), "");
}

}  // namespace
}  // namespace zandrel
