#include "app/run_folders.h"

#include <unistd.h>

#include <filesystem>

namespace zandrel {
namespace {

namespace fs = std::filesystem;

fs::path DiskFolder(const std::string& folder) {
  return folder.empty() ? fs::path(".") : fs::path(folder);
}

bool IsFolder(const std::string& folder) {
  std::error_code ignored;
  return fs::is_directory(DiskFolder(folder), ignored);
}

// A folder itself, not a symbolic link to one.
bool IsRealFolder(const fs::directory_entry& entry) {
  std::error_code ignored;
  return entry.is_directory(ignored) && !entry.is_symlink(ignored);
}

// The names of the folders in `folder`.
std::set<std::string> FolderNamesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(DiskFolder(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (IsRealFolder(*it)) names.insert(it->path().filename().string());
  }
  return names;
}

// The folder above `folder` ("a/b/" -> "a/", "/a/" -> "/", "a/" -> ""), ending in "/" or "".
std::string ParentOf(const std::string& folder) {
  const size_t slash = folder.rfind('/', folder.size() >= 2 ? folder.size() - 2 : 0);
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// Removes the empty folders under `folder`, and it when that leaves it empty. rmdir removes
// only an empty folder, so a file anywhere keeps the folders above it.
void RemoveIfEmpty(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsRealFolder(*it)) RemoveIfEmpty(it->path());
  }
  ::rmdir(folder.c_str());
}

}  // namespace

RunFolders RunFolders::Note(const std::string& pageSavePath) {
  RunFolders folders;
  const size_t slash = pageSavePath.rfind('/');
  folders.pageFolder_ =
      slash == std::string::npos ? std::string() : pageSavePath.substr(0, slash + 1);
  folders.earlierNames_ = FolderNamesIn(folders.pageFolder_);
  // The page's folder and its parents up to the first that exists (the root always does).
  for (std::string folder = folders.pageFolder_;
       !folder.empty() && folder != "/" && !IsFolder(folder); folder = ParentOf(folder)) {
    folders.missing_.push_back(folder);
  }
  return folders;
}

void RunFolders::RemoveEmptyOnes() const {
  for (const std::string& name : FolderNamesIn(pageFolder_)) {
    if (!earlierNames_.contains(name)) RemoveIfEmpty(DiskFolder(pageFolder_) / name);
  }
  for (const std::string& folder : missing_) ::rmdir(folder.c_str());
}

}  // namespace zandrel
