// The folders a run may make for its copy: the page's folder with its missing parents, and the
// type folders beside the page. They are noted before the run; after it, those the run made and
// left empty (a folder whose every file failed, the folder of a page that could not be fetched)
// are removed again, so a run leaves no empty folder behind. A folder that was there before the
// run is never removed.
#pragma once

#include <string>
#include <vector>

namespace zandrel {

class RunFolders {
 public:
  RunFolders() = default;

  // Notes which of the folders a run saving its page at `pageSavePath` may make are missing now.
  static RunFolders Note(const std::string& pageSavePath);

  // Removes each noted folder that exists now and is empty, the deepest first.
  void RemoveEmptyOnes() const;

  // The noted folders, the deepest first (each ends in "/").
  const std::vector<std::string>& Missing() const { return missing_; }

 private:
  std::vector<std::string> missing_;
};

}  // namespace zandrel
