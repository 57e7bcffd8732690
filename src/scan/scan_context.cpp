/*
 * Records a scanned reference against the run's shared list of seen matches, and cuts queries off
 * values.
 */
#include "scan/scan_context.h"

#include "text/cut.h"

namespace zandrel {

bool RecordReference(ScanContext& context, std::string_view match, std::string_view value,
                     std::string_view folder, FoundReferences& found) {
  if (!IsFetchableReference(value)) return false;
  const bool seen = context.state.seenMatches.Contains(match);
  // A seen match still enters found, marked seenBefore, so it can be rewritten. Only a new one is
  // appended to seenMatches.
  found.push_back({std::string(value), ResolveAddress(value, folder, context.addresses()), seen});
  if (!seen) context.state.seenMatches.Append(match);
  return !seen;
}

std::string CutQuery(std::string value, Stepping mode) {
  if (FindText(value, "?", 1, true, mode) == -1) return value;
  return TextBetween(value, "", "?", false, false, mode);
}

}  // namespace zandrel
