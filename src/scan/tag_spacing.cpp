#include "scan/tag_spacing.h"

#include "text/markup.h"
#include "text/offsets.h"
#include "text/text.h"

namespace zandrel {
namespace {

constexpr size_t npos = std::string_view::npos;

bool SpaceAt(std::string_view text, size_t i) {
  return i < text.size() && IsTagSpace(static_cast<unsigned char>(text[i]));
}

// The attributes of one tag, from the end of its name up to (not including) its ">". As a browser
// reads them: a "=" right after an attribute name (spaces between them aside) starts its value;
// any other "=" belongs to a name.
void AppendAttributes(std::string_view part, Stepping mode, std::string& out) {
  bool afterName = false;
  size_t i = 0;
  while (i < part.size()) {
    if (SpaceAt(part, i)) {
      size_t next = i;
      while (SpaceAt(part, next)) ++next;
      // Spaces between a name and its "=" go; every other run becomes as many spaces.
      if (!afterName || next == part.size() || part[next] != '=') {
        out.append(next - i, ' ');
        afterName = false;
      }
      i = next;
      continue;
    }
    if (part[i] != '=' || !afterName) {
      const size_t length = CharLength(part, i, mode);
      out.append(part.substr(i, length));
      i += length;
      afterName = true;
      continue;
    }
    out.push_back('=');
    ++i;
    while (SpaceAt(part, i)) ++i;  // spaces between "=" and the value go
    const size_t start = i;
    if (i < part.size() && (part[i] == '"' || part[i] == '\'')) {
      const char quote[] = {part[i], '\0'};
      const size_t close = FindFrom(part, quote, i + 1, CaseSensitivity::Match, mode);
      i = close == npos ? part.size() : close + 1;
    } else {
      while (i < part.size() && !SpaceAt(part, i)) i += CharLength(part, i, mode);
    }
    out.append(part.substr(start, i - start));
    afterName = false;
  }
}

// The end of the tag name that starts at `i` when `tagName` is empty; when it is not, the end of
// that name if it stands at `i` followed by a tag space, npos otherwise.
size_t NameEnd(std::string_view text, size_t i, std::string_view tagName, Stepping mode) {
  if (tagName.empty()) {
    if (i >= text.size() || !IsAsciiLetter(static_cast<unsigned char>(text[i]))) return npos;
    while (i < text.size() && !SpaceAt(text, i) && text[i] != '>') i += CharLength(text, i, mode);
    return i;
  }
  const size_t end = i + tagName.size();
  if (!SpaceAt(text, end) || !EqualsIgnoreCase(text.substr(i, tagName.size()), tagName))
    return npos;
  return end;
}

}  // namespace

std::string TagsAsScanned(std::string_view text, std::string_view tagName, Stepping mode) {
  std::string out;
  size_t copied = 0;
  size_t pos = 0;
  while (true) {
    const size_t open = FindFrom(text, "<", pos, CaseSensitivity::Match, mode);
    if (open == npos) break;
    const size_t nameEnd = NameEnd(text, open + 1, tagName, mode);
    if (nameEnd == npos) {
      pos = open + 1;
      continue;
    }
    const size_t close = FindFrom(text, ">", nameEnd, CaseSensitivity::Match, mode);
    if (close == npos) break;
    if (out.empty()) out.reserve(text.size());
    out.append(text.substr(copied, nameEnd - copied));
    AppendAttributes(text.substr(nameEnd, close - nameEnd), mode, out);
    copied = pos = close;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

}  // namespace zandrel
