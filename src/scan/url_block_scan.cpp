#include "scan/url_block_scan.h"

#include "text/block_walk.h"

namespace zandrel {

void UrlBlockScan(std::string_view text, std::string_view opening, std::string_view closing,
                  std::string_view folder, ScanContext& context, FoundReferences& found) {
  const Stepping mode = context.mode();
  std::string gathered;
  WalkStats* stats = &context.state.walkStats;
  for (const std::string& inner : TakeBlocks(text, opening, closing, mode, stats).inner) {
    std::string fragment = std::string(opening) + inner + std::string(closing);
    if (FindText(fragment, "url", 1, true, mode) == -1) continue;
    fragment = ReplaceText(fragment, "'", "\"", kAll, false, mode);
    // Only the first url( of a fragment decides whether its parentheses get quotes.
    const std::string compact = RemoveSpaces(fragment, mode);
    const std::string window = TextMid(compact, FindText(compact, "url(", 1, true, mode), 7);
    if (FindText(window, "\"", 1, true, mode) == -1) {
      fragment = ReplaceText(fragment, "(", "(\"", kAll, false, mode);
      fragment = ReplaceText(fragment, ")", "\")", kAll, false, mode);
    }
    gathered += fragment;
  }
  const std::string compact = RemoveSpaces(gathered, mode);
  constexpr std::string_view prefix = "url(\"";
  for (const std::string& value : TakeBlocks(compact, prefix, "\"", mode, stats).inner) {
    const std::string match = std::string(prefix) + value + "\"";
    RecordReference(context, match, value, folder, found);
  }
}

std::string StylesheetFolder(std::string_view stylesheetAddress, Stepping mode) {
  return TextLeft(stylesheetAddress, FindLastText(stylesheetAddress, "/", true, mode));
}

}  // namespace zandrel
