// The folders a run makes for its copy: the page's folder with its missing parents, and the
// folders inside it that files are written into (the type folders, or the server's folder names).
// What is there is noted before the run; after it, each folder the run made and left empty (a
// folder whose every file failed, the folder of a page that could not be fetched) is removed
// again, so a run leaves no empty folder behind. A folder that was there before the run is never
// removed.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace zandrel {

class RunFolders {
 public:
  RunFolders() = default;

  // Notes what is there now for a run that saves its page at `pageSavePath`.
  static RunFolders Note(const std::string& pageSavePath);

  // Removes the empty folders the run made: those inside the page's folder that were not there
  // before (with their empty folders), then the page's folder and its parents that were not.
  void RemoveEmptyOnes() const;

 private:
  std::string pageFolder_;              // ends in "/", or "" for the current folder
  std::set<std::string> earlierNames_;  // of the folders the page's folder held before the run
  std::vector<std::string> missing_;    // the page's folder and parents not there, deepest first
};

}  // namespace zandrel
