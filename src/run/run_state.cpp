#include "run/run_state.h"

namespace zandrel {

void RunState::Reset(Stepping mode) {
  stepping = mode;
  seenMatches.Clear();
  seenMatches.SetStepping(mode);
  pageRawRefs.clear();
  scriptRawRefs.clear();
  stylesheetImageRawRefs.clear();
  stylesheetImageAddresses.clear();
  importRawRefs.clear();
  importAddresses.clear();
  scriptFiles.clear();
  baseAddress.clear();
  createdDirectories.clear();
  failedDownloads.clear();
  savedDownloads.clear();
  filesWritten = 0;
  bytesWritten = 0;
  givenNames.clear();
  nameOwners.clear();
  pageOutcome = PageOutcome::Pending;
  downloads.clear();
  walkStats = WalkStats();
}

size_t RunState::FilesSaved() const {
  return savedDownloads.size() + (pageOutcome == PageOutcome::Saved ? 1 : 0);
}

size_t RunState::FilesFailed() const {
  return failedDownloads.size() + (pageOutcome == PageOutcome::Failed ? 1 : 0);
}

}  // namespace zandrel
