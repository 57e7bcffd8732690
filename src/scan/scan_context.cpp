#include "scan/scan_context.h"

#include "scan/cut.h"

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

std::string QuoteUnquotedValue(std::string text, std::string_view attribute, long window,
                               Stepping mode) {
  const std::string compact = RemoveSpaces(text, mode);
  const long at = FindText(compact, attribute, 1, true, mode);
  const std::string examined = TextMid(compact, at, window);
  if (FindText(examined, "\"", 1, true, mode) != -1) return text;
  text = ReplaceText(text, "=", "=\"", kAll, false, mode);
  text = ReplaceText(text, " ", "\"", kAll, false, mode);
  return ReplaceText(text, ">", "\">", kAll, false, mode);
}

std::string CutQuery(std::string value, Stepping mode) {
  if (FindText(value, "?", 1, true, mode) == -1) return value;
  return TextBetween(value, "", "?", false, false, mode);
}

}  // namespace zandrel
