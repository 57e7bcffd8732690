// Reading UTF-8 one sequence at a time, with malformed input counted the usual way: each maximal
// start of a sequence that cannot be completed is one error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zandrel {

struct Utf8Sequence {
  size_t length;    // bytes taken, at least 1 for a non-empty input
  bool wellFormed;  // a whole character (no overlong form, surrogate, or value above U+10FFFF)
};

// The sequence at the front of `bytes`: a whole character, or the longest start of one that
// breaks off (a lone continuation byte or an impossible lead byte is one byte long).
Utf8Sequence NextUtf8Sequence(std::string_view bytes);

// The bytes with each malformed sequence replaced by `replacement`.
std::string ReplaceMalformedUtf8(std::string_view bytes, std::string_view replacement);

}  // namespace zandrel
