/*
 * Finds the addresses a stylesheet names so the fetcher can start on them early. The first pass
 * reads url(...) values and stops once the returned list holds kFailedGuessesInARow entries. The
 * second pass reads quoted @import strings and has no cap. Both passes hand each value to one
 * helper, which trims it, resolves it against the stylesheet's folder and the run's page and base
 * addresses, and keeps each resolved address once. When an imports list is passed in, imported
 * stylesheets go there instead of into the result.
 */
#include "pipeline/look_ahead.h"

#include <unordered_set>

#include "paths/address.h"
#include "pipeline/guessed_names.h"
#include "scan/url_block_scan.h"
#include "text/offsets.h"

namespace zandrel {
namespace {

// Whether the url( at `at` follows "@import" and spaces.
bool ImportsAt(std::string_view text, size_t at) {
  // Returns false when at is 0, because searching from 0 would look at the 'u' of url( itself.
  // `before` must be at least 6 so that the 7 characters of "@import" can end on it: in "@import
  // url(a.css)", at is 8, before is 6 and the substring taken is text[0..6].
  const size_t before = text.find_last_not_of(" \t\r\n", at == 0 ? 0 : at - 1);
  if (at == 0 || before == std::string_view::npos || before < 6) return false;
  return EqualsIgnoreCase(text.substr(before - 6, 7), "@import");
}

}  // namespace

ResourceList NamedInStylesheet(std::string_view text, std::string_view address, const GrabJob& job,
                               const RunState& state, ResourceList* imports) {
  constexpr size_t npos = std::string_view::npos;
  constexpr std::string_view kSpaces = " \t\r\n";
  const Stepping mode = state.stepping;
  const std::string folder = StylesheetFolder(address, mode);
  const AddressContext addresses{job.pageDirectoryAddress, state.baseAddress, mode};
  ResourceList found;
  std::unordered_set<std::string> seen;
  auto take = [&](std::string_view value, bool imported) {
    const size_t first = value.find_first_not_of(" \t\r\n\"'");
    if (first == npos) return;
    // Trims spaces and both kinds of quote from both ends: for "a.png" in double quotes, first is
    // 1 and last is 5, which leaves a.png.
    value = value.substr(first, value.find_last_not_of(" \t\r\n\"'") + 1 - first);
    if (!IsFetchableReference(value)) return;
    std::string resolved = ResolveAddress(value, folder, addresses);
    // One set serves both passes and both lists, so an address named twice is returned only once.
    if (!seen.insert(resolved).second) return;
    (imported && imports ? *imports : found).push_back(std::move(resolved));
  };
  // Only the first url() values: the images of a stylesheet are guesses with a budget, and the
  // run lets the fetcher on to the others as their turn comes.
  for (size_t at = FindFrom(text, "url(", 0, CaseSensitivity::Ignore, mode);
       at != npos && found.size() < kFailedGuessesInARow;
       at = FindFrom(text, "url(", at + 4, CaseSensitivity::Ignore, mode)) {
    // With no closing parenthesis, no later url( can close either, so the scan ends.
    const size_t end = text.find(')', at + 4);
    if (end == npos) break;
    take(text.substr(at + 4, end - at - 4), ImportsAt(text, at));
  }
  for (size_t at = FindFrom(text, "@import", 0, CaseSensitivity::Ignore, mode); at != npos;
       at = FindFrom(text, "@import", at + 7, CaseSensitivity::Ignore, mode)) {
    const size_t quote = text.find_first_not_of(kSpaces, at + 7);
    // Only the quoted form is taken here; @import url(...) was already taken by the first loop.
    if (quote == npos || (text[quote] != '"' && text[quote] != '\'')) continue;
    const size_t end = text.find(text[quote], quote + 1);
    if (end != npos) take(text.substr(quote + 1, end - quote - 1), true);
  }
  return found;
}

}  // namespace zandrel
