// Reading the start tags of markup as a browser reads them: a tag name after "<", then
// attributes, each a name, optional spaces, "=", optional spaces and a value in double quotes, in
// single quotes or unquoted up to the next space or ">". Names are compared ignoring case.
// Comments, end tags and declarations are passed over, and the text of script, style, textarea,
// title and xmp elements is not read as markup. Offsets count bytes from 0.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "text/stepping.h"

namespace zandrel {

// The spaces between a tag's parts: space, tab, CR, LF and FF.
inline constexpr bool IsTagSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The text without the tag spaces at its start and end.
std::string_view TrimTagSpaces(std::string_view text);

// Whether a space-separated list (a rel value) holds the token, ignoring case.
bool HasToken(std::string_view list, std::string_view token);

struct MarkupAttribute {
  std::string_view name;   // as written
  std::string_view value;  // as written, without its quotes; empty when there is none
  size_t valueStart = 0;   // offset of the value in the text that was read
  bool hasValue = false;   // the name was followed by "="
};

struct MarkupTag {
  std::string_view name;  // as written, without "<"
  size_t start = 0;       // offset of the "<"
  size_t end = 0;         // offset just after the closing ">" (the text's end when there is none)
  std::vector<MarkupAttribute> attributes;
  // The element's text up to its end tag, for the elements whose text is not markup.
  std::string_view content;
  size_t contentStart = 0;

  bool Is(std::string_view tagName) const;
  // The first attribute of that name, or nullptr.
  const MarkupAttribute* Attribute(std::string_view attributeName) const;
};

// Every start tag of the text, in document order. The views point into `text`.
std::vector<MarkupTag> ReadTags(std::string_view text, Stepping mode);
// Hands each start tag of the text to `each`, in document order, holding one tag at a time: a
// page of a million tags held whole takes about 150 MB.
void ForEachTag(std::string_view text, Stepping mode, const std::function<void(MarkupTag&)>& each);

}  // namespace zandrel
