// Text primitives: search, cut and replace over byte strings.
//
// Positions here count bytes from 1, and a search that finds nothing yields -1 (searches that
// count from 0 are in text/offsets.h). Searches step over whole
// characters: in Stepping::Gbk a byte >= 0x80 starts a two-byte character, in Stepping::Byte every
// byte is a character (right for UTF-8 and ASCII, where a match never starts inside a multi-byte
// sequence because needles start with ASCII or with a lead byte). Ignoring case folds only A-Z/a-z.
#pragma once

#include <string>
#include <string_view>

#include "text/ascii.h"
#include "text/stepping.h"

namespace zandrel {

// Every occurrence; a count for ReplaceText.
inline constexpr long kAll = -1;

long FindText(std::string_view text, std::string_view needle, long start, CaseSensitivity letters,
              Stepping mode);
inline long FindText(std::string_view text, std::string_view needle, CaseSensitivity letters,
                     Stepping mode) {
  return FindText(text, needle, 1, letters, mode);
}
long FindLastText(std::string_view text, std::string_view needle, CaseSensitivity letters,
                  Stepping mode);

std::string TextLeft(std::string_view text, long n);
std::string TextRight(std::string_view text, long n);
std::string TextMid(std::string_view text, long start, long n);

// Replaces the first `count` matches of `old` (kAll: every match), left to right, never rescanning
// replaced text. An empty `old` or an empty text leaves the text unchanged.
std::string ReplaceText(std::string_view text, std::string_view old, std::string_view replacement,
                        long count, CaseSensitivity letters, Stepping mode);

// Without ASCII spaces and without full-width spaces (A1 A1 in GBK, U+3000 in UTF-8 text).
std::string RemoveSpaces(std::string_view text, Stepping mode);

// The text up to its first zero byte: downloaded and file bytes taken as text.
std::string_view AsText(std::string_view bytes);

}  // namespace zandrel
