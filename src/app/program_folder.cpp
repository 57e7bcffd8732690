/*
 * Finds the folders the program writes to. The executable's folder comes from the /proc/self/exe
 * link. The home folder comes from HOME, then the password database, then "./". The choice between
 * them prefers a writable executable folder inside a build tree marked by CMakeCache.txt. Every
 * folder returned ends in a slash.
 */
#include "app/program_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace zandrel {
namespace {

// How far above the executable the build folder's CMakeCache.txt may be (build/src/gui/zandrel).
constexpr int kBuildFolderDepth = 3;

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool InBuildFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path at = folder;
  for (int level = 0; level <= kBuildFolderDepth; ++level) {
    if (std::filesystem::is_regular_file(at / "CMakeCache.txt", ec)) return true;
    // A root path has no relative part, so the climb stops there rather than repeating the root as
    // its own parent.
    if (!at.has_relative_path()) break;  // the root
    at = at.parent_path();
  }
  return false;
}

}  // namespace

std::string ExecutableFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string();
  return WithSlash(exe.parent_path().string());
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return WithSlash(home);
  if (const passwd* account = ::getpwuid(::getuid());
      account && account->pw_dir && *account->pw_dir)
    return WithSlash(account->pw_dir);
  return "./";
}

std::string ChooseProgramFolder(const std::string& executableFolder, const std::string& home) {
  if (!executableFolder.empty() &&
      InBuildFolder(std::filesystem::path(executableFolder).parent_path()) &&
      ::access(executableFolder.c_str(), W_OK) == 0)
    return WithSlash(executableFolder);
  return WithSlash(home) + "Zandrel/";
}

std::string ProgramFolder() { return ChooseProgramFolder(ExecutableFolder(), HomeFolder()); }

}  // namespace zandrel
