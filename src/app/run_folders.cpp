#include "app/run_folders.h"

#include <unistd.h>

#include <filesystem>

#include "app/job_operations.h"

namespace zandrel {
namespace {

bool IsFolder(const std::string& folder) {
  std::error_code ignored;
  return std::filesystem::is_directory(folder.empty() ? std::string(".") : folder, ignored);
}

// The folder above `folder` ("a/b/" -> "a/", "/a/" -> "/", "a/" -> ""), ending in "/" or "".
std::string ParentOf(const std::string& folder) {
  const size_t slash = folder.rfind('/', folder.size() >= 2 ? folder.size() - 2 : 0);
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

RunFolders RunFolders::Note(const std::string& pageSavePath) {
  RunFolders folders;
  const size_t slash = pageSavePath.rfind('/');
  const std::string pageFolder =
      slash == std::string::npos ? std::string() : pageSavePath.substr(0, slash + 1);
  for (const char* type : kTypeFolders) {
    if (!IsFolder(pageFolder + type)) folders.missing_.push_back(pageFolder + type);
  }
  // The page's folder and its parents up to the first that exists (the root always does).
  for (std::string folder = pageFolder; !folder.empty() && folder != "/" && !IsFolder(folder);
       folder = ParentOf(folder)) {
    folders.missing_.push_back(folder);
  }
  return folders;
}

void RunFolders::RemoveEmptyOnes() const {
  // rmdir removes only an empty folder; one that holds anything stays, and so do its parents.
  for (const std::string& folder : missing_) ::rmdir(folder.c_str());
}

}  // namespace zandrel
