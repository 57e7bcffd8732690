/*
 * Picks image paths out of script text. Each stretch between two like quotes on one line is tested
 * by NamesImage. When it passes, it is recorded with the string rewrapped in double quotes as its
 * match text.
 */
#include "scan/quoted_image_scan.h"

#include "text/markup.h"

namespace zandrel {
namespace {

constexpr std::string_view kImageExtensions[] = {".png",  ".jpg", ".jpeg", ".gif",
                                                 ".webp", ".svg", ".ico",  ".bmp"};

bool CannotStandInAPath(unsigned char c) {
  if (IsTagSpace(c)) return true;
  switch (c) {
    case '<':
    case '>':
    case '+':
    case '"':
    case '\'':
    case '`':
    case '\\':
    case '{':
    case '}':
    case '$':
    case '*':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool NamesImage(std::string_view text) {
  for (unsigned char c : text)
    if (CannotStandInAPath(c)) return false;
  const std::string_view path = text.substr(0, text.find('?'));
  for (std::string_view extension : kImageExtensions) {
    // An extension alone, such as ".png", is no name: the path must be longer than the extension.
    if (path.size() <= extension.size()) continue;
    const size_t stem = path.size() - extension.size();
    // A slash right before the extension, as in "img/.png", also leaves no name.
    if (EqualsIgnoreCase(path.substr(stem), extension) && path[stem - 1] != '/') return true;
  }
  return false;
}

void QuotedImageScan(std::string_view scriptText, ScanContext& context, FoundReferences& found) {
  constexpr size_t npos = std::string_view::npos;
  const Stepping mode = context.mode();
  // The last double and single quote of the current line: a string closes on the next one.
  size_t lastDouble = npos, lastSingle = npos;
  for (size_t i = 0; i < scriptText.size(); i += CharLength(scriptText, i, mode)) {
    const char c = scriptText[i];
    if (c == '\n' || c == '\r') {
      lastDouble = lastSingle = npos;
      continue;
    }
    if (c != '"' && c != '\'') continue;
    size_t& last = c == '"' ? lastDouble : lastSingle;
    if (last != npos) {
      const std::string_view text = scriptText.substr(last + 1, i - last - 1);
      if (NamesImage(text))
        RecordReference(context, "\"" + std::string(text) + "\"", text, "", found);
    }
    // The quote is always kept as the opener of the next test. So in 'x.png' + 'y.png' the gap " +
    // " is tested too, and it fails on its spaces.
    last = i;
  }
}

}  // namespace zandrel
