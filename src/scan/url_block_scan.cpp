/*
 * Collects url() references from blocks opening...closing. Each distinct block naming "url" is
 * rebuilt, its single quotes made double, and its parentheses quoted when its first url( has no
 * quote close after it. All fragments are joined, spaces removed, and every url("..." value is
 * recorded against `folder`.
 */
#include "scan/url_block_scan.h"

#include "text/block_walk.h"

namespace zandrel {

void UrlBlockScan(std::string_view text, std::string_view opening, std::string_view closing,
                  std::string_view folder, ScanContext& context, FoundReferences& found) {
  const Stepping mode = context.mode();
  std::string gathered;
  WalkStats* stats = &context.state.walkStats;
  auto fragmentOf = [&](std::string_view inner) {
    return std::string(opening) + std::string(inner) + std::string(closing);
  };
  // Only the blocks that name a url are kept.
  const KeepBlock namesUrl = [&](std::string_view inner) {
    return FindText(fragmentOf(inner), "url", 1, CaseSensitivity::Ignore, mode) != -1;
  };
  for (const std::string& inner : TakeBlocks(text, opening, closing, mode, stats,
                                             BlockLoopEnd::NoBlock, namesUrl, BlockRest::Drop)
                                      .inner) {
    std::string fragment = fragmentOf(inner);
    fragment = ReplaceText(fragment, "'", "\"", kAll, CaseSensitivity::Ignore, mode);
    // Only the first url( of a fragment decides whether its parentheses get quotes.
    const std::string compact = RemoveSpaces(fragment, mode);
    // The window is 7 bytes from url( in the spaceless text, such as url("a. for a quoted value,
    // enough to see a quote right after the parenthesis.
    const std::string window =
        TextMid(compact, FindText(compact, "url(", 1, CaseSensitivity::Ignore, mode), 7);
    if (FindText(window, "\"", 1, CaseSensitivity::Ignore, mode) == -1) {
      // Every parenthesis in the fragment gets a quote, not only those of url(, so other
      // parenthesized text in the block changes too.
      fragment = ReplaceText(fragment, "(", "(\"", kAll, CaseSensitivity::Ignore, mode);
      fragment = ReplaceText(fragment, ")", "\")", kAll, CaseSensitivity::Ignore, mode);
    }
    gathered += fragment;
  }
  const std::string compact = RemoveSpaces(gathered, mode);
  constexpr std::string_view prefix = "url(\"";
  for (const std::string& value :
       TakeBlocks(compact, prefix, "\"", mode, stats, BlockLoopEnd::NoBlock, {}, BlockRest::Drop)
           .inner) {
    // The same spaceless value goes into the match and the reference, so spaces inside a value are
    // gone from both.
    const std::string match = std::string(prefix) + value + "\"";
    RecordReference(context, match, value, folder, found);
  }
}

std::string StylesheetFolder(std::string_view stylesheetAddress, Stepping mode) {
  // For "css/site/main.css" this gives "css/site/".
  return TextLeft(stylesheetAddress,
                  FindLastText(stylesheetAddress, "/", CaseSensitivity::Ignore, mode));
}

}  // namespace zandrel
