// What every scanner reads and extends during a run, and how a reference is recorded.
#pragma once

#include <string>
#include <string_view>

#include "paths/address.h"
#include "run/grab_job.h"
#include "run/run_state.h"

namespace zandrel {

struct ScanContext {
  const GrabJob& job;
  RunState& state;

  Stepping mode() const { return state.stepping; }
  AddressContext addresses() const {
    return {job.pageDirectoryAddress, state.baseAddress, state.stepping};
  }
};

// Where a recorded reference goes: the caller's list of absolute addresses, the raw list of
// references as written, and (for stylesheets) the list of their absolute addresses.
struct RecordLists {
  ResourceList& out;
  ResourceList& raw;
  ResourceList* resolved = nullptr;
};

// Records `value` (as written) unless its match text was seen before in the run or the value is
// not a fetchable address (empty, "#...", data:, javascript:, ...). Returns true when recorded.
bool RecordReference(ScanContext& context, std::string_view match, std::string_view value,
                     std::string_view folder, RecordLists lists);

// The part of a value before its first "?".
std::string CutQuery(std::string value, Stepping mode);

}  // namespace zandrel
