// Local paths and addresses as the disk and the user see them. In a GBK run the local path keeps
// the page's bytes, so the rewritten references match the page; file names, status lines and the
// mapping log are UTF-8.
#include <filesystem>
#include <system_error>

#include "encoding/convert.h"
#include "paths/local_path.h"
#include "paths/safe_name.h"
#include "text/percent_encoding.h"

namespace zandrel {

std::string DiskPath(const GrabJob& job, const RunState& state, std::string_view localPath) {
  if (state.stepping != Stepping::Gbk) return job.saveFolder + std::string(localPath);

  // Each name is converted on its own, so a lead byte at the end of a folder name cannot take the
  // "/" after it into a character, and a converted name is checked again before it reaches the
  // file system.
  std::string disk = job.saveFolder;
  std::string_view rest = localPath;
  while (true) {
    const long slash = FindText(rest, "/", CaseSensitivity::Match, Stepping::Byte);
    const std::string name = slash > 0 ? TextLeft(rest, slash - 1) : std::string(rest);
    if (!name.empty()) disk += SafePathComponent(GbkToUtf8Lenient(name), Stepping::Byte);
    if (slash <= 0) break;
    disk += "/";
    rest = rest.substr(static_cast<size_t>(slash));
  }
  return disk;
}

void MakeHoldingFolder(const GrabJob& job, const RunState& state, std::string_view localPath) {
  // Folder by folder from SaveFolder down, never through a symbolic link planted in the copy.
  long slash = FindText(localPath, "/", CaseSensitivity::Match, Stepping::Byte);
  while (slash > 1) {
    const std::filesystem::path folder = DiskPath(job, state, TextLeft(localPath, slash - 1));
    std::error_code ignored;
    // A folder that is there (nearly always: every file of it asks) costs one look.
    const std::filesystem::file_status status = std::filesystem::symlink_status(folder, ignored);
    if (std::filesystem::is_symlink(status)) return;
    if (!std::filesystem::is_directory(status)) {
      std::filesystem::create_directory(folder, ignored);
      if (!std::filesystem::is_directory(folder, ignored)) return;
    }
    slash = FindText(localPath, "/", slash + 1, CaseSensitivity::Match, Stepping::Byte);
  }
}

std::string ForDisplay(const RunState& state, std::string_view address) {
  const std::string text =
      state.stepping == Stepping::Gbk ? GbkToUtf8Lenient(address) : std::string(address);
  return PercentEncoded(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace zandrel
