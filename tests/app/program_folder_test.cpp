// Where the default page file and the mapping log go: the executable's folder inside a build
// folder, ~/Zandrel/ once installed.
#include "app/program_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace zandrel {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

TEST(ProgramFolder, TheBuildFolderIsUsedOnlyWhenTheExecutableRunsFromIt) {
  struct Case {
    const char* executableFolder;  // relative to a temporary root
    const char* cacheFolder;       // where CMakeCache.txt lies; "" = nowhere
    bool buildFolder;
  };
  const Case cases[] = {
      {"build/", "build/", true},                   // zandrel-cli beside the cache
      {"build/src/gui/", "build/", true},           // zandrel two levels down
      {"b/one/two/three/", "b/", true},             // three levels down
      {"b/one/two/three/four/", "b/", false},       // too deep to be the build's own
      {"usr/bin/", "", false},                      // installed
      {"prefix/bin/", "prefix/bin/other/", false},  // a cache below does not count
  };
  for (const Case& c : cases) {
    TempDir root;
    const std::string executableFolder = root.Folder() + c.executableFolder;
    std::filesystem::create_directories(executableFolder);
    if (*c.cacheFolder) {
      std::filesystem::create_directories(root.path() / c.cacheFolder);
      WriteFileBytes(root.path() / c.cacheFolder / "CMakeCache.txt", "# cache");
    }
    const std::string home = root.Folder() + "home";
    const std::string chosen = ChooseProgramFolder(executableFolder, home);
    EXPECT_EQ(chosen, c.buildFolder ? executableFolder : home + "/Zandrel/") << c.executableFolder;
    // Nothing is created before a run needs it.
    EXPECT_FALSE(std::filesystem::exists(home)) << c.executableFolder;
  }
  EXPECT_EQ(ChooseProgramFolder("", "/home/u/"), "/home/u/Zandrel/");
}

TEST(ProgramFolder, HomeComesFromTheEnvironmentOrTheAccount) {
  const char* saved = std::getenv("HOME");
  const std::string before = saved ? saved : "";
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(HomeFolder(), "/home/someone/");
  unsetenv("HOME");
  const std::string fromAccount = HomeFolder();
  EXPECT_FALSE(fromAccount.empty());
  EXPECT_EQ(fromAccount.back(), '/');
  if (saved) setenv("HOME", before.c_str(), 1);
}

TEST(ProgramFolder, TheTestProgramRunsFromItsBuildFolder) {
  EXPECT_EQ(ProgramFolder(), ExecutableFolder());
  EXPECT_EQ(ExecutableFolder().back(), '/');
}

}  // namespace
}  // namespace zandrel
