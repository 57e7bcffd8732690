// Local paths of arbitrary addresses, in both layouts and both steppings: every path a run would
// write lies inside the save folder. LocalPath's relative path and DiskPath's file-system path
// have no empty, "." or ".." name and no NUL, the disk path begins with the save folder, the
// rewritten reference names the same path, and a folder the by-page-path layout creates is a
// folder directly inside the save folder on disk.
//
// Input: a flag byte (bit 0: by page path, bit 1: GBK stepping); a line with the page's folder
// address; then the reference, resolved against it as a page's reference is.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "paths/address.h"
#include "paths/local_path.h"

namespace zandrel::fuzz {
namespace {

// A save folder for the whole fuzzing run, made once in the system's temporary folder and removed
// at the end (it is empty then).
char saveFolderName[4096];

const std::string& SaveFolder() {
  static const std::string folder = [] {
    const std::string pattern =
        (std::filesystem::temp_directory_path() / "zandrel-paths-fuzz-XXXXXX").string();
    Require(pattern.size() < sizeof saveFolderName, "a short temporary folder name");
    pattern.copy(saveFolderName, pattern.size());
    Require(::mkdtemp(saveFolderName) != nullptr, "a temporary save folder");
    std::atexit([] { ::rmdir(saveFolderName); });
    return std::string(saveFolderName) + "/";
  }();
  return folder;
}

// Every "/"-separated name of a relative path is a real name.
bool NamesStayInside(std::string_view relative) {
  if (relative.empty()) return false;
  while (true) {
    const size_t slash = relative.find('/');
    const std::string_view name = relative.substr(0, slash);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos)
      return false;
    if (slash == std::string_view::npos) return true;
    relative.remove_prefix(slash + 1);
  }
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace
}  // namespace zandrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zandrel;
  using namespace zandrel::fuzz;
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string folderAddress(TakeLine(rest));
  const std::string reference(rest);

  GrabJob job;
  job.layout = flags & 1 ? SaveLayout::ByPagePath : SaveLayout::ByFileType;
  job.saveFolder = SaveFolder();
  job.pageDirectoryAddress = folderAddress;
  RunState state;
  state.Reset(flags & 2 ? Stepping::Gbk : Stepping::Byte);

  const std::string address =
      ResolveAddress(reference, "", {job.pageDirectoryAddress, "", state.stepping});
  const std::string local = LocalPath(address, job, state);
  const std::string disk = DiskPath(job, state, local);

  Require(NamesStayInside(local), "the local path names only real names");
  Require(disk.compare(0, job.saveFolder.size(), job.saveFolder) == 0,
          "the disk path begins with the save folder");
  Require(NamesStayInside(std::string_view(disk).substr(job.saveFolder.size())),
          "the disk path names only real names below the save folder");
  if (state.stepping == Stepping::Byte)
    Require(ToForwardSlashes(local, state.stepping) == local,
            "the rewritten reference names the saved path");

  // The folder the by-page-path layout made for the file: directly inside the save folder, and
  // gone again so that the next input starts from an empty folder. (Taken from the local path:
  // the record of made folders separates names by CR LF, which a name may hold.)
  const size_t slash = local.find('/');
  if (slash != std::string::npos) {
    const std::string made = DiskPath(job, state, local.substr(0, slash));
    Require(made.find('/', job.saveFolder.size()) == std::string::npos,
            "a made folder is one name below the save folder");
    // A name the file system refuses (too long) makes no folder.
    if (IsFolder(made)) {
      Require(SameFile(made + "/..", job.saveFolder), "a made folder lies in the save folder");
      ::rmdir(made.c_str());
    }
  }
  return 0;
}
