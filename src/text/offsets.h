// The search of text.h for callers that walk a text by offsets: offsets here count bytes from 0,
// and a search that finds nothing yields npos. Matches follow the rules of FindText: they begin
// on whole characters, and letter case is ASCII only.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/ascii.h"
#include "text/stepping.h"

namespace zandrel {

// The offset of the first match at or after `from` (a character boundary), or npos; an empty
// needle matches at `from` when it lies inside the text.
size_t FindFrom(std::string_view text, std::string_view needle, size_t from,
                CaseSensitivity letters, Stepping mode);

}  // namespace zandrel
