#include "run/file_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

namespace zandrel {
namespace {

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { Reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    Reset(other.fd_);
    other.fd_ = -1;
    return *this;
  }
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now; false (with errno set) when the close reported an error.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

std::string RandomTemporaryName() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[16];
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    // No entropy yet: the clock, the process and the thread still make names that O_EXCL keeps
    // apart (a clash is tried again with a later clock reading).
    unsigned long long seed =
        static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(::getpid()) << 32) ^
        static_cast<unsigned long long>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    for (unsigned char& byte : random) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string name = ".";
  for (unsigned char byte : random) name += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return name + ".zandrel-part";
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Writes `bytes` as the file `name` of the open folder `folderFd` (see WriteWholeFile).
std::string WriteInFolder(int folderFd, const std::string& name, std::string_view bytes,
                          const TemporaryNames& temporaryNames) {
  if (name.empty() || name == "." || name == "..") return std::strerror(EISDIR);
  // A regular file that is replaced keeps its permissions.
  struct stat existing {};
  const bool replacing = ::fstatat(folderFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(existing.st_mode);

  std::string temporary;
  FileDescriptor file;
  for (int attempt = 0; attempt < 100 && file.get() < 0; ++attempt) {
    temporary = temporaryNames();
    file.Reset(::openat(folderFd, temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.get() < 0 && errno != EEXIST) return ErrnoText();
  }
  if (file.get() < 0) return std::strerror(EEXIST);

  std::string reason;
  if (replacing && ::fchmod(file.get(), existing.st_mode & 07777) != 0) reason = ErrnoText();
  if (reason.empty() && !WriteAll(file.get(), bytes)) reason = ErrnoText();
  if (!file.Close() && reason.empty()) reason = ErrnoText();
  if (reason.empty() && ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
    reason = ErrnoText();
  if (!reason.empty()) ::unlinkat(folderFd, temporary.c_str(), 0);
  return reason;
}

// Opens a folder for the *at calls; `path` "" is the current folder.
int OpenFolder(const std::string& path) {
  return ::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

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
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  FileDescriptor folderFd(OpenFolder(folder));
  if (folderFd.get() < 0) return ErrnoText();
  return WriteInFolder(folderFd.get(), path.substr(folder.size()), bytes, RandomTemporaryName);
}

std::string WriteWholeFile(const std::string& path, std::string_view bytes,
                           const std::string& folder, const TemporaryNames& temporaryNames) {
  if (path.compare(0, folder.size(), folder) != 0) return "路径不在保存文件夹内";
  FileDescriptor folderFd(OpenFolder(folder));
  if (folderFd.get() < 0) return ErrnoText();

  // Each folder below `folder` is entered without following a symbolic link.
  std::string_view rest = std::string_view(path).substr(folder.size());
  while (true) {
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) break;
    const std::string name(rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") return "路径离开了保存文件夹";
    auto isLink = [&] {
      struct stat info {};
      return ::fstatat(folderFd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISLNK(info.st_mode);
    };
    if (isLink()) return "文件夹是符号链接：" + name;
    FileDescriptor next(
        ::openat(folderFd.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      const std::string reason = ErrnoText();
      // A link planted between the check and the open is refused by O_NOFOLLOW.
      return isLink() ? "文件夹是符号链接：" + name : reason;
    }
    folderFd = std::move(next);
  }
  return WriteInFolder(folderFd.get(), std::string(rest), bytes, temporaryNames);
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace zandrel
