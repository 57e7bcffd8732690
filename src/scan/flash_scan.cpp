#include "scan/movie_tag_walk.h"
#include "scan/scanners.h"
#include "scan/tag_spacing.h"
#include "text/cut.h"

namespace zandrel {
namespace {

// Phase 1: the tag texts around each ".swf", with unquoted values quoted, gathered without
// spaces.
std::string GatherMovieTags(std::string_view pageText, Stepping mode, WalkStats* stats) {
  std::string gathered;
  for (std::string tag : MovieTagsOf(TagsAsScanned(pageText, "", mode), mode, stats)) {
    tag = ReplaceText(tag, "'", "\"", kAll, false, mode);
    if (FindText(RemoveSpaces(tag, mode), "src=", 1, true, mode) == -1)
      tag = QuoteUnquotedValue(std::move(tag), "value=", 10, mode);
    if (FindText(RemoveSpaces(tag, mode), "value=", 1, true, mode) == -1)
      tag = QuoteUnquotedValue(std::move(tag), "src=", 7, mode);
    gathered += tag;
  }
  return RemoveSpaces(gathered, mode);
}

// The first complete match of `prefix` + value + quote in the gathered text, removed with every
// copy of it. False when there is none (or its closing quote never comes).
bool TakeMatch(std::string& gathered, std::string_view prefix, std::string& match,
               std::string& value, Stepping mode) {
  const long p = FindText(gathered, prefix, 1, true, mode);
  if (p == -1) return false;
  if (FindText(gathered, "\"", p + static_cast<long>(prefix.size()), true, mode) == -1)
    return false;
  match = TextBetween(gathered, prefix, "\"", true, false, mode);
  value = TextBetween(match, prefix, "\"", false, false, mode);
  gathered = ReplaceText(gathered, match, "", kAll, false, mode);
  return true;
}

// A value= movie: unchanged when it holds a scheme, else the page's folder address + the value
// without one leading "/".
std::string MovieValueAddress(std::string_view value, const ScanContext& context) {
  const Stepping mode = context.mode();
  if (FindText(value, "http://", 1, true, mode) != -1 ||
      FindText(value, "https://", 1, true, mode) != -1)
    return std::string(value);
  if (!value.empty() && value.front() == '/') value.remove_prefix(1);
  return context.job.pageDirectoryAddress + std::string(value);
}

}  // namespace

FoundReferences ScanFlashMovies(std::string_view pageText, ScanContext& context) {
  FoundReferences found;
  const Stepping mode = context.mode();
  std::string gathered = GatherMovieTags(pageText, mode, &context.state.walkStats);
  SeenMatches& seen = context.state.seenMatches;
  std::string match, value;
  while (true) {
    bool took = false;
    if (TakeMatch(gathered, "src=\"", match, value, mode)) {
      took = true;
      RecordReference(context, match, value, "", found);
    }
    if (TakeMatch(gathered, "value=\"", match, value, mode)) {
      took = true;
      // A value= movie gets no raw reference: the page keeps the text as written.
      if (!seen.Contains(match) && IsFetchableReference(value)) {
        found.push_back({"", MovieValueAddress(value, context), false});
        seen.Append(match);
      }
    }
    if (!took) break;
  }
  return found;
}

}  // namespace zandrel
