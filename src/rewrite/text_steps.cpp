#include "rewrite/text_steps.h"

#include <algorithm>
#include <cstring>

#include "text/cut.h"
#include "text/markup.h"
#include "text/offsets.h"

namespace zandrel {
namespace {

// The spaces around the integrity and crossorigin attributes: space, tab, CR and LF.
bool IsAttributeSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Moves text[begin, end) down to `w` (w <= begin); returns the end of the bytes moved.
size_t MoveDown(std::string& text, size_t w, size_t begin, size_t end) {
  if (w != begin) std::memmove(text.data() + w, text.data() + begin, end - begin);
  return w + (end - begin);
}

// Moves text[from, to) to `w` with every run of CR LF pairs made one, counting a pair that ends
// the part written before `w`; returns the end of what it wrote. As w <= from, no byte is
// overwritten before it is read, and up to the first pair taken out nothing moves at all.
size_t CollapseTo(std::string& text, size_t w, size_t from, size_t to) {
  char* bytes = text.data();
  size_t i = from;
  while (i < to) {
    const void* hit = std::memchr(bytes + i, '\r', to - i);
    if (!hit) return MoveDown(text, w, i, to);
    const size_t cr = static_cast<size_t>(static_cast<const char*>(hit) - bytes);
    w = MoveDown(text, w, i, cr);
    i = cr;
    if (i + 1 < to && bytes[i + 1] == '\n') {
      const bool afterPair = w >= 2 && bytes[w - 2] == '\r' && bytes[w - 1] == '\n';
      if (!afterPair) {
        bytes[w++] = '\r';
        bytes[w++] = '\n';
      }
      i += 2;
      continue;
    }
    bytes[w++] = bytes[i++];
  }
  return w;
}

// The end of an attribute's value that starts at `pos` (just after "="), within the tag.
size_t ValueEnd(std::string_view tag, size_t pos) {
  if (pos < tag.size() && (tag[pos] == '"' || tag[pos] == '\'')) {
    const size_t close = tag.find(tag[pos], pos + 1);
    return close == std::string_view::npos ? tag.size() : close + 1;
  }
  while (pos < tag.size() && !IsAttributeSpace(tag[pos]) && tag[pos] != '>') ++pos;
  return pos;
}

// The tag without its integrity and crossorigin attributes (with the spaces before them).
std::string StripTag(std::string_view tag) {
  std::string out;
  size_t pos = 0;
  while (pos < tag.size()) {
    if (!IsAttributeSpace(tag[pos])) {
      // A quoted value is kept whole: the names inside it are text, not attributes.
      if (tag[pos] == '=') {
        size_t value = pos + 1;
        while (value < tag.size() && IsAttributeSpace(tag[value])) ++value;
        if (value < tag.size() && (tag[value] == '"' || tag[value] == '\'')) {
          const size_t end = ValueEnd(tag, value);
          out.append(tag.substr(pos, end - pos));
          pos = end;
          continue;
        }
      }
      out.push_back(tag[pos++]);
      continue;
    }
    size_t name = pos;
    while (name < tag.size() && IsAttributeSpace(tag[name])) ++name;
    size_t nameEnd = name;
    for (std::string_view attribute : {"integrity", "crossorigin"}) {
      if (EqualsIgnoreCase(tag.substr(name, attribute.size()), attribute)) {
        nameEnd = name + attribute.size();
        break;
      }
    }
    size_t end = nameEnd;
    if (nameEnd != name) {
      size_t after = nameEnd;
      while (after < tag.size() && IsAttributeSpace(tag[after])) ++after;
      if (after < tag.size() && tag[after] == '=') {
        ++after;
        while (after < tag.size() && IsAttributeSpace(tag[after])) ++after;
        end = ValueEnd(tag, after);
      } else if (nameEnd < tag.size() && !IsAttributeSpace(tag[nameEnd]) && tag[nameEnd] != '>' &&
                 tag[nameEnd] != '/') {
        end = name;  // a longer name such as integrity-x: not ours
      }
    }
    if (end == name) {
      out.append(tag.substr(pos, name - pos));
      pos = name;
    } else {
      pos = end;
    }
  }
  return out;
}

}  // namespace

std::string NormalizeLineEnds(std::string_view text) {
  std::string out;
  // Room for a CR before every LF: the text is built once, never moved while it grows.
  out.reserve(text.size() + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  // The bytes up to each LF are copied as one piece.
  size_t from = 0;
  while (from < text.size()) {
    const size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) break;
    out.append(text.substr(from, lf - from));
    if (lf == 0 || text[lf - 1] != '\r') out.push_back('\r');
    out.push_back('\n');
    from = lf + 1;
  }
  out.append(text.substr(from));
  return out;
}

std::string CollapseBlankLines(std::string text) {
  text.resize(CollapseTo(text, 0, 0, text.size()));
  return text;
}

std::string CollapsePageBlankLines(std::string page, Stepping mode) {
  const std::string_view text = page;  // read ahead of the collapsed part, which only shrinks
  constexpr size_t npos = std::string_view::npos;
  struct Element {
    std::string_view opening;
    std::string_view closing;
    size_t next = 0;  // the next opening tag at or after the walk's position; npos when none
    bool known = false;
  };
  Element elements[] = {{"<pre", "</pre"}, {"<textarea", "</textarea"}};
  // The next opening tag of the element from `from` on: its name followed by a tag space, "/" or
  // ">" ("<prefix>" is no <pre>).
  auto findOpening = [&](const Element& element, size_t from) {
    while (true) {
      const size_t hit = FindFrom(text, element.opening, from, CaseSensitivity::Ignore, mode);
      if (hit == npos) return npos;
      const size_t after = hit + element.opening.size();
      if (after < text.size() && (IsTagSpace(static_cast<unsigned char>(text[after])) ||
                                  text[after] == '>' || text[after] == '/'))
        return hit;
      from = hit + 1;
    }
  };

  size_t written = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const Element* first = nullptr;
    for (Element& element : elements) {
      if (!element.known || (element.next != npos && element.next < pos)) {
        element.next = findOpening(element, pos);
        element.known = true;
      }
      if (element.next != npos && (!first || element.next < first->next)) first = &element;
    }
    if (!first) break;
    const size_t tagEnd = FindFrom(text, ">", first->next, CaseSensitivity::Match, mode);
    const size_t contentStart = tagEnd == npos ? text.size() : tagEnd + 1;
    size_t contentEnd = FindFrom(text, first->closing, contentStart, CaseSensitivity::Ignore, mode);
    if (contentEnd == npos) contentEnd = text.size();
    written = CollapseTo(page, written, pos, contentStart);
    written = MoveDown(page, written, contentStart, contentEnd);
    pos = contentEnd;
  }
  if (pos < text.size()) written = CollapseTo(page, written, pos, text.size());
  page.resize(written);
  return page;
}

std::string RemoveIntegrityAttributes(std::string_view text, Stepping mode) {
  std::string out;
  size_t pos = 0;
  size_t searchFrom = 0;
  while (true) {
    const size_t open = FindFrom(text, "<", searchFrom, CaseSensitivity::Match, mode);
    if (open == std::string_view::npos) break;
    size_t nameEnd = 0;
    for (std::string_view name : {"<link", "<script"}) {
      if (EqualsIgnoreCase(text.substr(open, name.size()), name) &&
          open + name.size() < text.size() && IsAttributeSpace(text[open + name.size()])) {
        nameEnd = open + name.size();
        break;
      }
    }
    searchFrom = open + 1;
    if (nameEnd == 0) continue;
    const size_t close = FindFrom(text, ">", nameEnd, CaseSensitivity::Match, mode);
    const size_t tagEnd = close == std::string_view::npos ? text.size() : close;
    out.append(text.substr(pos, nameEnd - pos));
    out.append(StripTag(text.substr(nameEnd, tagEnd - nameEnd)));
    pos = searchFrom = tagEnd;
  }
  if (pos == 0) return std::string(text);
  out.append(text.substr(pos));
  return out;
}

std::string RemoveBaseTag(std::string_view text, Stepping mode) {
  std::string result(text);
  // The <base tag: "<base" and a tag space (a line break too), up to the next ">".
  for (size_t open = FindFrom(result, "<base", 0, CaseSensitivity::Ignore, mode);
       open != std::string::npos;
       open = FindFrom(result, "<base", open + 1, CaseSensitivity::Ignore, mode)) {
    const char after = open + 5 < result.size() ? result[open + 5] : '>';
    if (!IsTagSpace(static_cast<unsigned char>(after))) continue;
    const size_t close = FindFrom(result, ">", open + 5, CaseSensitivity::Match, mode);
    if (close == std::string::npos) break;
    const std::string tag = result.substr(open, close + 1 - open);
    result = ReplaceText(result, tag, "", kAll, CaseSensitivity::Ignore, mode);
    break;
  }
  if (FindText(result, "</base", 1, CaseSensitivity::Ignore, mode) != -1) {
    const std::string tag =
        TextBetween(result, "</base", ">", Delimiters::Keep, CaseSensitivity::Ignore, mode);
    result = ReplaceText(result, tag, "", kAll, CaseSensitivity::Ignore, mode);
  }
  return result;
}

}  // namespace zandrel
