// Looking ahead into a downloaded stylesheet, so that the fetcher can start on the files it names
// while the run goes on.
#pragma once

#include <string_view>

#include "run/grab_job.h"
#include "run/run_state.h"

namespace zandrel {

// The absolute addresses a stylesheet names in url(...) (the first kFailedGuessesInARow of them)
// and in @import "...", each once, found in one quick pass over its text. The stylesheet scans run
// later, in the run's order, and decide what is downloaded; a file named here that they skip is
// fetched for nothing, never saved.
// `imports`, when given, gets the stylesheets it imports (by @import "..." or @import url(...)),
// which are then left out of the returned list.
ResourceList NamedInStylesheet(std::string_view text, std::string_view address, const GrabJob& job,
                               const RunState& state, ResourceList* imports = nullptr);

}  // namespace zandrel
