// What every scanner reads and extends during a run, and how a reference is recorded.
#pragma once

#include <string>
#include <string_view>

#include "paths/address.h"
#include "run/grab_job.h"
#include "run/run_state.h"
#include "scan/found_reference.h"

namespace zandrel {

struct ScanContext {
  const GrabJob& job;
  RunState& state;

  Stepping mode() const { return state.stepping; }
  AddressContext addresses() const {
    return {job.pageDirectoryAddress, state.baseAddress, state.stepping};
  }
};

// Adds `value` (as written) resolved against `folder` to `found`, unless it is not a fetchable
// address (empty, "#...", data:, javascript:, ...). Its match text is noted for the run; a match
// text noted before makes it seenBefore. Returns true when it is new to the run.
bool RecordReference(ScanContext& context, std::string_view match, std::string_view value,
                     std::string_view folder, FoundReferences& found);

// The part of a value before its first "?".
std::string CutQuery(std::string value, Stepping mode);

}  // namespace zandrel
