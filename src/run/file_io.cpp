#include "run/file_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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

// The failure the system just reported (errno) for `path`.
zandrel::FileError LastError(const std::string& path) {
  return zandrel::FileErrorFromErrno(errno, path);
}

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

// Writes `bytes` as the file `name` of the open folder `folderFd` (see WriteWholeFile); `path`
// is the file's whole path, for the error.
Result<void, FileError> WriteInFolder(int folderFd, const std::string& name,
                                      const std::string& path, std::string_view bytes,
                                      const TemporaryNames& temporaryNames) {
  if (name.empty() || name == "." || name == "..") return Failure(FileErrorFromErrno(EISDIR, path));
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
    if (file.get() < 0 && errno != EEXIST) return Failure(LastError(path));
  }
  if (file.get() < 0) return Failure(FileErrorFromErrno(EEXIST, path));

  std::optional<FileError> failure;
  if (replacing && ::fchmod(file.get(), existing.st_mode & 07777) != 0) failure = LastError(path);
  if (!failure && !WriteAll(file.get(), bytes)) failure = LastError(path);
  if (!file.Close() && !failure) failure = LastError(path);
  if (!failure && ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
    failure = LastError(path);
  if (!failure) return {};
  ::unlinkat(folderFd, temporary.c_str(), 0);
  return Failure(std::move(*failure));
}

// Opens a folder for the *at calls; `path` "" is the current folder.
int OpenFolder(const std::string& path) {
  return ::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

Result<std::string, FileError> ReadWholeFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Failure(LastError(path));
  if (!S_ISREG(info.st_mode)) return Failure(FileError{FileError::Kind::NotAFile, {}, path});
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Failure(LastError(path));
  // Read the size the file had, then whatever it grew by since.
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  char more[65536];
  while (true) {
    const bool intoBytes = done < bytes.size();
    const ssize_t n = intoBytes ? ::read(fd.get(), bytes.data() + done, bytes.size() - done)
                                : ::read(fd.get(), more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(LastError(path));
    if (n == 0) break;
    if (intoBytes) {
      done += static_cast<size_t>(n);
    } else {
      bytes.append(more, static_cast<size_t>(n));
      done = bytes.size();
    }
  }
  bytes.resize(done);
  return bytes;
}

Result<void, FileError> WriteWholeFile(const std::string& path, std::string_view bytes) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  FileDescriptor folderFd(OpenFolder(folder));
  if (folderFd.get() < 0) return Failure(LastError(folder));
  return WriteInFolder(folderFd.get(), path.substr(folder.size()), path, bytes,
                       RandomTemporaryName);
}

Result<void, FileError> WriteWholeFile(const std::string& path, std::string_view bytes,
                                       const std::string& folder,
                                       const TemporaryNames& temporaryNames) {
  const auto outside = [&] { return Failure(FileError{FileError::Kind::OutsideFolder, {}, path}); };
  if (path.compare(0, folder.size(), folder) != 0) return outside();
  FileDescriptor folderFd(OpenFolder(folder));
  if (folderFd.get() < 0) return Failure(LastError(folder));

  // Each folder below `folder` is entered without following a symbolic link.
  std::string_view rest = std::string_view(path).substr(folder.size());
  while (true) {
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) break;
    const std::string name(rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") return outside();
    auto isLink = [&] {
      struct stat info {};
      return ::fstatat(folderFd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISLNK(info.st_mode);
    };
    const auto linkInPath = [&] {
      return Failure(FileError{FileError::Kind::LinkInPath, {}, name});
    };
    if (isLink()) return linkInPath();
    FileDescriptor next(
        ::openat(folderFd.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      const FileError error = LastError(path);
      // A link planted between the check and the open is refused by O_NOFOLLOW.
      if (isLink()) return linkInPath();
      return Failure(error);
    }
    folderFd = std::move(next);
  }
  return WriteInFolder(folderFd.get(), std::string(rest), path, bytes, temporaryNames);
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace zandrel
