#include "app/program_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "run/file_io.h"

namespace zandrel {

std::string ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::string folder = exe.parent_path().string() + "/";
    if (::access(folder.c_str(), W_OK) == 0) return folder;
  }
  const char* home = std::getenv("HOME");
  const std::string fallback = std::string(home && *home ? home : ".") + "/Zandrel/";
  MakeFolders(fallback);
  return fallback;
}

}  // namespace zandrel
