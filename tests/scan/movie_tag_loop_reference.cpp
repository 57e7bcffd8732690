/*
 * Finds the tags around each .swf by the literal loop. It locates a .swf, takes the text from the
 * last < before it up to the next >, and removes every copy of that tag from the working copy. It
 * repeats until no .swf is left, collecting the tags in the order they were removed.
 */
#include "scan/movie_tag_loop_reference.h"

#include "text/cut.h"
#include "text/text.h"

namespace zandrel::testing {

std::vector<std::string> MovieTagsLiterally(std::string_view pageText, Stepping mode) {
  std::vector<std::string> tags;
  std::string work(pageText);
  while (true) {
    const long s = FindText(work, ".swf", 1, true, mode);
    if (s == -1) break;
    const std::string_view before = std::string_view(work).substr(0, static_cast<size_t>(s - 1));
    const long lt = FindLastText(before, "<", true, mode);
    // With no < before the match, the tag is taken from the start of the working copy.
    const std::string_view after =
        lt == -1 ? std::string_view(work) : std::string_view(work).substr(static_cast<size_t>(lt));
    std::string tag = TextBetween(after, "", ">", true, false, mode);
    std::string shorter = ReplaceText(work, tag, "", kAll, false, mode);
    // If the replace removed nothing, the same .swf would be found again on every turn, so the
    // loop stops here instead of running forever.
    if (shorter.size() == work.size()) break;
    work = std::move(shorter);
    tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace zandrel::testing
