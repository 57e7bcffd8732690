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
  downloads.clear();
  walkStats = WalkStats();
}

}  // namespace zandrel
