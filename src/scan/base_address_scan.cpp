/*
 * Takes the href of the page's first <base> tag, or an empty string when there is no such tag or
 * it lacks href.
 */
#include "scan/scanners.h"
#include "scan/tag_spacing.h"
#include "text/cut.h"

namespace zandrel {

std::string ScanBaseAddress(std::string_view text, Stepping mode) {
  const std::string pageText = TagsAsScanned(text, "base", mode);
  if (FindText(pageText, "<base ", 1, CaseSensitivity::Ignore, mode) == -1) return {};
  // Only the first <base tag counts.
  std::string tag =
      TextBetween(pageText, "<base ", ">", Delimiters::Keep, CaseSensitivity::Ignore, mode);
  if (FindText(tag, "href", 1, CaseSensitivity::Ignore, mode) == -1) return {};
  // Single quotes become double, so the one search for href=" covers both quotings.
  tag = ReplaceText(tag, "'", "\"", kAll, CaseSensitivity::Ignore, mode);
  tag = RemoveSpaces(QuoteUnquotedValue(std::move(tag), "href=", 8, mode), mode);
  return TextBetween(tag, "href=\"", "\"", Delimiters::Drop, CaseSensitivity::Ignore, mode);
}

}  // namespace zandrel
