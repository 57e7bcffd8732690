/*
 * Takes the first "<meta " … ">" span of a working copy, deletes every copy of it with one
 * replace-all, records it, and repeats until no opening remains.
 */
#include "encoding/meta_tag_loop_reference.h"

#include "text/cut.h"
#include "text/text.h"

namespace zandrel::testing {

std::vector<std::string> MetaTagsLiterally(std::string_view text) {
  constexpr Stepping kStep = Stepping::Byte;
  std::vector<std::string> tags;
  std::string work(text);
  while (FindText(work, "<meta ", 1, true, kStep) != -1) {
    std::string tag = TextBetween(work, "<meta ", ">", true, false, kStep);
    std::string rest = ReplaceText(work, tag, "", kAll, false, kStep);
    // A replace that removes nothing would find the same tag forever, so the loop stops without
    // keeping that tag.
    if (rest.size() == work.size()) break;
    work = std::move(rest);
    tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace zandrel::testing
