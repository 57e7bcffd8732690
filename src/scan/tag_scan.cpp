/*
 * Runs the shared tag-attribute scan in two phases. GatherTags reshapes the text, takes each
 * distinct tag beginning with the opening (optionally only those holding the filter word), turns
 * single quotes into double ones and quotes unquoted values, appending all of it to one string.
 * TakeAttributeValues then removes spaces and takes every attribute="..." value from that string.
 * TagAttributeScan first searches cheaply for the tag at all, then runs both phases and releases
 * each large copy as soon as it is done.
 */
#include "scan/tag_scan.h"

#include "scan/tag_spacing.h"
#include "text/block_walk.h"
#include "text/cut.h"
#include "text/offsets.h"

namespace zandrel {

namespace {

// The tag name of an opening: "img" for "<img ", "" for "<".
std::string_view TagNameOf(std::string_view opening) {
  // "<img " becomes "img" and "<" becomes "", which TagsAsScanned takes as every tag starting with
  // a letter.
  if (!opening.empty() && opening.front() == '<') opening.remove_prefix(1);
  if (!opening.empty() && opening.back() == ' ') opening.remove_suffix(1);
  return opening;
}

}  // namespace

std::string GatherTags(std::string_view text, const TagScanParams& params, std::string& gathered,
                       Stepping mode, WalkStats* stats) {
  // Tags broken over lines or with spaces around "=" are read like the others.
  std::string shaped = TagsAsScanned(text, TagNameOf(params.opening), mode);
  auto tagOf = [&params](std::string_view inner) {
    return std::string(params.opening) + std::string(inner) + ">";
  };
  // Only the tags that hold the filter word are kept.
  KeepBlock holdsWord;
  if (!params.filterWord.empty())
    holdsWord = [&](std::string_view inner) {
      // The filter sees the rebuilt whole tag, opening and ">" included; blocks that fail it are
      // never stored.
      return FindText(tagOf(inner), params.filterWord, 1, CaseSensitivity::Ignore, mode) != -1;
    };
  Blocks tags = TakeBlocks(shaped, params.opening, ">", mode, stats, BlockLoopEnd::NoBlock,
                           holdsWord, params.keepRest ? BlockRest::Keep : BlockRest::Drop);
  // Swapping with an empty string releases the reshaped copy's memory now, before the gathered
  // tags grow.
  std::string().swap(shaped);
  for (const std::string& inner : tags.inner) {
    std::string tag = ReplaceText(tagOf(inner), "'", "\"", kAll, CaseSensitivity::Ignore, mode);
    gathered += QuoteUnquotedValue(std::move(tag), params.attribute, params.window, mode);
  }
  return std::move(tags.rest);
}

void TakeAttributeValues(std::string gathered, const TagScanParams& params, ScanContext& context,
                         FoundReferences& found) {
  const Stepping mode = context.mode();
  const std::string prefix = std::string(params.attribute) + "\"";
  std::string compact = RemoveSpaces(gathered, mode);
  std::string().swap(gathered);
  std::vector<std::string> values =
      std::move(TakeBlocks(compact, prefix, "\"", mode, &context.state.walkStats,
                           BlockLoopEnd::NoBlock, {}, BlockRest::Drop)
                    .inner);
  std::string().swap(compact);
  for (std::string& value : values) {
    // The match is built before the query cut, so it holds the value as written while the recorded
    // value may be shorter.
    const std::string match = prefix + value + "\"";
    if (params.cutQuery) value = CutQuery(std::move(value), mode);
    RecordReference(context, match, value, "", found);
  }
}

std::string TagAttributeScan(std::string_view text, const TagScanParams& params,
                             ScanContext& context, FoundReferences& found) {
  // Without "<" and the tag name anywhere there is no tag to gather, even reshaped: no copies.
  const std::string opening = "<" + std::string(TagNameOf(params.opening));
  // Without this search the whole text would be reshaped and walked only to find nothing.
  if (FindFrom(text, opening, 0, CaseSensitivity::Ignore, context.mode()) == std::string_view::npos)
    return params.keepRest ? std::string(text) : std::string();
  std::string gathered;
  std::string rest = GatherTags(text, params, gathered, context.mode(), &context.state.walkStats);
  if (!params.keepRest) std::string().swap(rest);
  TakeAttributeValues(std::move(gathered), params, context, found);
  return rest;
}

}  // namespace zandrel
