#include "scan/scanners.h"
#include "scan/tag_spacing.h"
#include "text/cut.h"

namespace zandrel {

std::string ScanBaseAddress(std::string_view text, Stepping mode) {
  const std::string pageText = TagsAsScanned(text, "base", mode);
  if (FindText(pageText, "<base ", 1, true, mode) == -1) return {};
  // Only the first <base tag counts.
  std::string tag = TextBetween(pageText, "<base ", ">", true, false, mode);
  if (FindText(tag, "href", 1, true, mode) == -1) return {};
  tag = ReplaceText(tag, "'", "\"", kAll, false, mode);
  tag = RemoveSpaces(QuoteUnquotedValue(std::move(tag), "href=", 8, mode), mode);
  return TextBetween(tag, "href=\"", "\"", false, false, mode);
}

}  // namespace zandrel
