/*
 * Empties a run's or a page's state, and counts the page itself beside the ledger's files.
 */
#include "run/run_state.h"

namespace zandrel {

void RunState::Reset(Stepping mode) {
  // Reset goes through StartPage, so the per-page parts are emptied the same way at both starts.
  StartPage(mode);
  ledger.Clear();
  pageNames.clear();
  rewrittenStylesheets.clear();
  rewrittenScripts.clear();
  filesWritten = 0;
  bytesWritten = 0;
  pageOutcome = PageOutcome::Pending;
  walkStats = WalkStats();
}

void RunState::StartPage(Stepping mode) {
  stepping = mode;
  seenMatches.Clear();
  seenMatches.SetStepping(mode);
  baseAddress.clear();
  browserAddresses.clear();
  browserFailed.clear();
}

size_t RunState::FilesSaved() const {
  // The page counts only through pageOutcome; a Pending page is in neither tally.
  return ledger.FilesSaved() + (pageOutcome == PageOutcome::Saved ? 1 : 0);
}

size_t RunState::FilesFailed() const {
  return ledger.FilesFailed() + (pageOutcome == PageOutcome::Failed ? 1 : 0);
}

}  // namespace zandrel
