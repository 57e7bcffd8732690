/*
 * Turns the fetched page into UTF-8 text and reads its version and change items between their
 * markers. Every search ignores ASCII case and steps by byte, since the text is UTF-8 by then.
 */
#include "update/update_page.h"

#include "encoding/charset.h"
#include "encoding/convert.h"
#include "text/text.h"

namespace zandrel {

namespace {

// The page is UTF-8 text by the time it is read.
constexpr Stepping kStep = Stepping::Byte;
constexpr std::string_view kVersionOpen = "[版本]";
constexpr std::string_view kVersionClose = "[/版本]";
constexpr std::string_view kItemOpen = "[更新内容]";
constexpr std::string_view kItemClose = "[/更新内容]";

}  // namespace

std::string UpdatePageText(std::string_view body) {
  const std::string_view text = AsText(body);
  if (DetectCharset(text) == kCharsetGbk) {
    std::string converted = LocalToUtf8(text);
    // An empty conversion is taken as a failure, and the text is handed to the lenient decoder.
    if (!converted.empty()) return converted;
    return GbkToUtf8Lenient(text);
  }
  if (IsValidUtf8(text)) return std::string(text);
  return RepairUtf8(text);
}

bool HoldsVersion(std::string_view page) {
  const long open = FindText(page, kVersionOpen, 1, CaseSensitivity::Ignore, kStep);
  if (open == -1) return false;
  // open counts from 1, so adding the marker's byte length gives the position just after it. With
  // "[版本]1.2[/版本]" the marker takes 8 bytes, open is 1, and the close is searched from 9.
  const long afterOpen = open + static_cast<long>(kVersionOpen.size());
  return FindText(page, kVersionClose, afterOpen, CaseSensitivity::Ignore, kStep) != -1;
}

std::string ExtractVersion(std::string_view page) {
  return TextBetween(page, kVersionOpen, kVersionClose, Delimiters::Drop, CaseSensitivity::Ignore,
                     kStep);
}

TextList ExtractUpdateItems(std::string_view page) {
  TextList items;
  AllTextsBetween(page, kItemOpen, kItemClose, Delimiters::Drop, CaseSensitivity::Ignore,
                  Removal::EveryCopy, items, kStep);
  return items;
}

}  // namespace zandrel
