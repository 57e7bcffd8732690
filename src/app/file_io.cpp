/*
 * Reads and writes whole files and creates folder chains. A write goes first to a sibling file
 * with ".zandrel-part" added to the name and is then renamed over the target, so the target holds
 * either its old bytes or all of the new ones. Write failures come back as the system's error
 * text, with "" meaning success.
 */
#include "app/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zandrel {

// When the existence check itself fails, the file counts as absent, because the error_code
// overload reports instead of throwing. A file that exists but cannot be opened or read still sets
// *exists to true and gives nullopt.
std::optional<std::string> ReadWholeFile(const std::string& path, bool* exists) {
  std::error_code ec;
  const bool present = std::filesystem::exists(path, ec);
  if (exists) *exists = present;
  if (!present) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
  // The temporary file sits beside the target, so the rename stays within one file system and
  // replaces the target in one step.
  const std::string temp = path + ".zandrel-part";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string reason = std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return reason;
    }
    done += static_cast<size_t>(n);
  }
  // The result of close is checked because a write error can first show up there. On every failure
  // the temporary file is removed.
  if (::close(fd) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return reason;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return reason;
  }
  return {};
}

// Success is judged by is_directory afterwards, so a folder that already existed also counts. An
// empty path asks for the current folder and always succeeds.
bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace zandrel
