#include "encoding/meta_tag_loop_reference.h"

#include "text/cut.h"
#include "text/text.h"

namespace zandrel::testing {

std::vector<std::string> MetaTagsLiterally(std::string_view text) {
  constexpr Stepping kStep = Stepping::Byte;
  std::vector<std::string> tags;
  std::string work(text);
  while (FindText(work, "<meta ", 1, CaseSensitivity::Ignore, kStep) != -1) {
    std::string tag =
        TextBetween(work, "<meta ", ">", Delimiters::Keep, CaseSensitivity::Ignore, kStep);
    std::string rest = ReplaceText(work, tag, "", kAll, CaseSensitivity::Ignore, kStep);
    if (rest.size() == work.size()) break;
    work = std::move(rest);
    tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace zandrel::testing
