/*
 * Finds the start tags of a markup text and hands them to a callback one at a time.
 * TagReader::ReadAll scans for "<" and decides by the bytes after it: a comment is skipped to
 * "-->", and an end tag, declaration or processing instruction to ">". A letter starts a tag,
 * which ReadTag and ReadAttribute read, and any other byte leaves the "<" as text. For script,
 * style and similar elements, ReadContent records the text up to the matching end tag and reading
 * goes on from there, so markup inside them is never reported. Every name, value and content is a
 * view into the input, so the input must outlive the tags.
 */
#include "text/markup.h"

#include "text/offsets.h"
#include "text/text.h"

namespace zandrel {
namespace {

constexpr size_t npos = std::string_view::npos;

// Elements whose text a browser does not read as markup.
constexpr std::string_view kRawTextElements[] = {"script", "style", "textarea", "title", "xmp"};

// Compared ignoring case, so "<SCRIPT>" is raw text too.
bool IsRawTextElement(std::string_view name) {
  for (std::string_view element : kRawTextElements)
    if (EqualsIgnoreCase(name, element)) return true;
  return false;
}

class TagReader {
 public:
  TagReader(std::string_view text, Stepping mode) : text_(text), mode_(mode) {}

  void ReadAll(const std::function<void(MarkupTag&)>& each) {
    size_t pos = 0;
    while (true) {
      const size_t open = FindFrom(text_, "<", pos, CaseSensitivity::Match, mode_);
      // A "<" as the last byte can start nothing, so reading stops there.
      if (open == npos || open + 1 >= text_.size()) break;
      const unsigned char next = static_cast<unsigned char>(text_[open + 1]);
      // Checked before the "!" case so that a comment ends at "-->" and not at its first ">":
      // "<!-- a > b -->" is passed over whole.
      if (text_.substr(open, 4) == "<!--") {
        pos = After(FindFrom(text_, "-->", open + 4, CaseSensitivity::Match, mode_), 3);
      } else if (IsAsciiLetter(next)) {
        MarkupTag tag = ReadTag(open);
        pos = tag.end;
        // The content is filled in before the callback sees the tag.
        if (IsRawTextElement(tag.name)) pos = ReadContent(tag);
        each(tag);
      } else if (next == '/' || next == '!' || next == '?') {
        pos = After(FindFrom(text_, ">", open + 2, CaseSensitivity::Match, mode_), 1);
      } else {
        // A "<" followed by a space or a digit, as in "a < b", is plain text, so only one byte is
        // stepped.
        pos = open + 1;
      }
    }
  }

 private:
  size_t After(size_t hit, size_t length) const {
    // An unclosed comment or tag sends reading to the text's end, where the next search finds
    // nothing and the loop ends.
    return hit == npos ? text_.size() : hit + length;
  }
  unsigned char At(size_t i) const { return static_cast<unsigned char>(text_[i]); }
  // Steps one whole character, so a multibyte character is never split.
  size_t Next(size_t i) const { return i + CharLength(text_, i, mode_); }
  size_t SkipSpaces(size_t i) const {
    while (i < text_.size() && IsTagSpace(At(i))) ++i;
    return i;
  }

  MarkupTag ReadTag(size_t open) {
    MarkupTag tag;
    tag.start = open;
    size_t i = open + 1;
    while (i < text_.size() && !IsTagSpace(At(i)) && At(i) != '/' && At(i) != '>') i = Next(i);
    tag.name = text_.substr(open + 1, i - open - 1);
    while (true) {
      while (i < text_.size() && (IsTagSpace(At(i)) || At(i) == '/')) ++i;
      if (i >= text_.size()) {
        tag.end = text_.size();
        return tag;
      }
      if (At(i) == '>') {
        tag.end = i + 1;
        return tag;
      }
      // ReadAttribute always moves at least one character past i, so this loop ends.
      i = ReadAttribute(i, tag);
    }
  }

  // Reads the attribute that starts at `i` into the tag; returns where the next one may start.
  size_t ReadAttribute(size_t i, MarkupTag& tag) {
    MarkupAttribute attribute;
    const size_t nameStart = i;
    // Trace: in "<a =x>" the name starts at "=", and the attribute is "=x", with no value.
    i = Next(i);  // a name may start with "="
    while (i < text_.size() && !IsTagSpace(At(i)) && At(i) != '/' && At(i) != '>' && At(i) != '=')
      i = Next(i);
    attribute.name = text_.substr(nameStart, i - nameStart);
    const size_t afterName = SkipSpaces(i);
    if (afterName < text_.size() && At(afterName) == '=') {
      attribute.hasValue = true;
      i = SkipSpaces(afterName + 1);
      if (i < text_.size() && (At(i) == '"' || At(i) == '\'')) {
        const char quote[] = {text_[i], '\0'};
        const size_t close = FindFrom(text_, quote, i + 1, CaseSensitivity::Match, mode_);
        attribute.valueStart = i + 1;
        // An unclosed quote runs the value, and then the tag, to the text's end.
        const size_t valueEnd = close == npos ? text_.size() : close;
        attribute.value = text_.substr(i + 1, valueEnd - i - 1);
        i = close == npos ? text_.size() : close + 1;
      } else {
        attribute.valueStart = i;
        while (i < text_.size() && !IsTagSpace(At(i)) && At(i) != '>') i = Next(i);
        attribute.value = text_.substr(attribute.valueStart, i - attribute.valueStart);
      }
    } else {
      // Without "=", valueStart marks the end of the name and the value stays empty.
      attribute.valueStart = i;
    }
    tag.attributes.push_back(attribute);
    return i;
  }

  // The text of an element that is not markup, up to its end tag; returns where reading goes on.
  size_t ReadContent(MarkupTag& tag) {
    const std::string closing = "</" + std::string(tag.name);
    size_t at = tag.end;
    while (true) {
      const size_t hit = FindFrom(text_, closing, at, CaseSensitivity::Ignore, mode_);
      const size_t after = hit == npos ? npos : hit + closing.size();
      // A match counts only when the text ends or a space, ">" or "/" follows. In
      // "<title>a</titles></title>" the "</titles" is passed over and the content is "a</titles>".
      if (hit == npos || after >= text_.size() || IsTagSpace(At(after)) || At(after) == '>' ||
          At(after) == '/') {
        const size_t end = hit == npos ? text_.size() : hit;
        tag.contentStart = tag.end;
        tag.content = text_.substr(tag.end, end - tag.end);
        // Returns the start of the end tag, which ReadAll then skips as an end tag.
        return end;
      }
      at = hit + 1;
    }
  }

  std::string_view text_;
  Stepping mode_;
};

}  // namespace

std::string_view TrimTagSpaces(std::string_view text) {
  while (!text.empty() && IsTagSpace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && IsTagSpace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

bool HasToken(std::string_view list, std::string_view token) {
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && IsTagSpace(static_cast<unsigned char>(list[i]))) ++i;
    const size_t start = i;
    while (i < list.size() && !IsTagSpace(static_cast<unsigned char>(list[i]))) ++i;
    // The i > start test skips the empty run after trailing spaces, and an empty list gives false.
    if (i > start && EqualsIgnoreCase(list.substr(start, i - start), token)) return true;
  }
  return false;
}

bool MarkupTag::Is(std::string_view tagName) const { return EqualsIgnoreCase(name, tagName); }

// Only the first of several attributes with the same name is found.
const MarkupAttribute* MarkupTag::Attribute(std::string_view attributeName) const {
  for (const MarkupAttribute& attribute : attributes)
    if (EqualsIgnoreCase(attribute.name, attributeName)) return &attribute;
  return nullptr;
}

std::vector<MarkupTag> ReadTags(std::string_view text, Stepping mode) {
  std::vector<MarkupTag> tags;
  // Moving the tag keeps its views, which still point into `text`.
  ForEachTag(text, mode, [&tags](MarkupTag& tag) { tags.push_back(std::move(tag)); });
  return tags;
}

void ForEachTag(std::string_view text, Stepping mode, const std::function<void(MarkupTag&)>& each) {
  TagReader(text, mode).ReadAll(each);
}

}  // namespace zandrel
