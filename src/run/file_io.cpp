#include "run/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zandrel {

std::optional<std::string> ReadWholeFile(const std::string& path, bool* exists) {
  struct stat info {};
  const bool present = ::stat(path.c_str(), &info) == 0;
  if (exists) *exists = present;
  if (!present || !S_ISREG(info.st_mode)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Read the size the file had, then whatever it grew by since.
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  char more[65536];
  while (true) {
    const bool intoBytes = done < bytes.size();
    const ssize_t n = intoBytes ? ::read(fd, bytes.data() + done, bytes.size() - done)
                                : ::read(fd, more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (intoBytes) {
      done += static_cast<size_t>(n);
    } else {
      bytes.append(more, static_cast<size_t>(n));
      done = bytes.size();
    }
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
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

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace zandrel
