#include "encoding/charset.h"

#include "encoding/meta_tag_walk.h"
#include "text/cut.h"

namespace zandrel {

namespace {

constexpr Stepping kStep = Stepping::Byte;
constexpr std::string_view kQuotedValue = "charset=\"";

// A tag that mentions "charset", made ready for reading its value: single quotes become double
// quotes, and an unquoted "charset=" value gets its quotes like any unquoted attribute value.
std::string QuoteCharsetTag(std::string_view rawTag) {
  return QuoteUnquotedValue(ReplaceText(rawTag, "'", "\"", kAll, CaseSensitivity::Ignore, kStep),
                            "charset=", 9, kStep);
}

// The charset tags of a page, joined in the order they are taken.
struct CharsetTags {
  std::string joined;

  // Adds the tag when it mentions "charset". True once the joined text holds a quoted value: the
  // value is cut from the first of those, and no later tag can change it (every tag starts with
  // "<" and ends with ">", so neither the value's opening nor a value ending in a quote within
  // its own tag reaches across a tag's edge; a value that runs on to a later tag holds ">").
  bool Add(const std::string& tag) {
    if (FindText(tag, "charset", 1, CaseSensitivity::Ignore, kStep) == -1) return false;
    const std::string quoted = QuoteCharsetTag(tag);
    joined += quoted;
    return FindText(RemoveSpaces(quoted, kStep), kQuotedValue, 1, CaseSensitivity::Ignore, kStep) !=
           -1;
  }
};

std::string AnswerFor(std::string_view joinedTags) {
  const std::string packed = RemoveSpaces(joinedTags, kStep);
  const std::string value = AsciiLower(
      TextBetween(packed, kQuotedValue, "\"", Delimiters::Drop, CaseSensitivity::Ignore, kStep));
  return (value == "gb2312" || value == "gbk") ? kCharsetGbk : kCharsetUtf8;
}

}  // namespace

std::string DetectCharset(std::string_view text) {
  CharsetTags tags;
  WalkMetaTags(AsText(text), [&tags](const std::string& tag) { return tags.Add(tag); });
  return AnswerFor(tags.joined);
}

Stepping SteppingFor(std::string_view pageText) {
  return DetectCharset(pageText) == kCharsetGbk ? Stepping::Gbk : Stepping::Byte;
}

}  // namespace zandrel
