#include "scan/scan_context.h"

#include "text/cut.h"

namespace zandrel {

bool RecordReference(ScanContext& context, std::string_view match, std::string_view value,
                     std::string_view folder, RecordLists lists) {
  if (context.state.seenMatches.Contains(match)) return false;
  if (!IsFetchableReference(value)) return false;
  std::string address = ResolveAddress(value, folder, context.addresses());
  lists.raw.emplace_back(value);
  if (lists.resolved) lists.resolved->push_back(address);
  lists.out.push_back(std::move(address));
  context.state.seenMatches.Append(match);
  return true;
}

std::string CutQuery(std::string value, Stepping mode) {
  if (FindText(value, "?", 1, CaseSensitivity::Ignore, mode) == -1) return value;
  return TextBetween(value, "", "?", Delimiters::Drop, CaseSensitivity::Ignore, mode);
}

}  // namespace zandrel
