// The text primitives and the cutting operations on arbitrary bytes, in both steppings: searches
// and replacement against plain character-by-character versions, the single-walk block loop
// against the literal one, and every cutting loop must end (a loop that does not shows as a
// libFuzzer timeout).
//
// Input: two flag bytes, then the lines needle, replacement, left delimiter and right delimiter,
// then the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "text/block_loop_reference.h"
#include "text/block_walk.h"
#include "text/cut.h"
#include "text/text.h"

namespace zandrel::fuzz {
namespace {

// Only ASCII A to Z are folded, by adding 32; bytes from 0x80 on compare exactly. A needle that
// would run past the end of the text never matches.
bool MatchesAt(std::string_view text, size_t i, std::string_view needle, bool ignoreCase) {
  if (i + needle.size() > text.size()) return false;
  for (size_t k = 0; k < needle.size(); ++k) {
    unsigned char a = static_cast<unsigned char>(text[i + k]);
    unsigned char b = static_cast<unsigned char>(needle[k]);
    if (ignoreCase) {
      if (a >= 'A' && a <= 'Z') a += 32;
      if (b >= 'A' && b <= 'Z') b += 32;
    }
    if (a != b) return false;
  }
  return true;
}

// 1-based position of the first match at a character start from `start` on, or -1.
long PlainFind(std::string_view text, std::string_view needle, long start, bool ignoreCase,
               Stepping mode) {
  // Only character starts are tried, as CharLength steps them. In Gbk a match beginning inside a
  // two-byte character is therefore skipped. start is 1-based, so start 1 begins at byte 0, and
  // callers keep it within the text.
  for (size_t i = static_cast<size_t>(start - 1); i < text.size(); i += CharLength(text, i, mode))
    if (MatchesAt(text, i, needle, ignoreCase)) return static_cast<long>(i) + 1;
  return -1;
}

// Scans the whole text and keeps overwriting last, so the result is the final match that begins at
// a character start.
long PlainFindLast(std::string_view text, std::string_view needle, bool ignoreCase, Stepping mode) {
  long last = -1;
  for (size_t i = 0; i < text.size(); i += CharLength(text, i, mode))
    if (MatchesAt(text, i, needle, ignoreCase)) last = static_cast<long>(i) + 1;
  return last;
}

std::string PlainReplace(std::string_view text, std::string_view old, std::string_view with,
                         long count, bool ignoreCase, Stepping mode) {
  // An empty needle or an empty text comes back unchanged.
  if (old.empty() || text.empty()) return std::string(text);
  std::string out;
  long done = 0;
  for (size_t i = 0; i < text.size();) {
    // After a replacement the whole needle is skipped, so matches never overlap: "aaa" with "aa"
    // and count kAll replaces once and then copies the last "a".
    if ((count == kAll || done < count) && MatchesAt(text, i, old, ignoreCase)) {
      out.append(with);
      i += old.size();
      ++done;
    } else {
      const size_t length = CharLength(text, i, mode);
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

void Check(std::string_view text, std::string_view needle, std::string_view replacement,
           std::string_view left, std::string_view right, uint8_t flags, uint8_t more,
           Stepping mode) {
  const bool ignoreCase = flags & 1;
  // Bits 1 to 3 give a count from 1 to 7, and 0 stands for kAll.
  const long count = (flags >> 1) & 7 ? (flags >> 1) & 7 : kAll;
  // The high nibble gives starts 1, 4, 7, up to 46.
  const long start = 1 + (flags >> 4) * 3;
  const bool keep = more & 1;
  const bool caseSensitive = more & 2;
  const bool firstOnly = more & 4;
  // more >> 3 runs from 0 to 31, so n runs from -4 to 27 and negative lengths reach TextLeft,
  // TextRight and TextMid.
  const long n = static_cast<long>(more >> 3) - 4;

  if (!needle.empty() && static_cast<size_t>(start) <= text.size()) {
    Require(FindText(text, needle, start, ignoreCase, mode) ==
                PlainFind(text, needle, start, ignoreCase, mode),
            "FindText");
  }
  if (!needle.empty() && !text.empty()) {
    Require(FindLastText(text, needle, ignoreCase, mode) ==
                PlainFindLast(text, needle, ignoreCase, mode),
            "FindLastText");
  }
  // ReplaceText takes a case-sensitive flag, hence the negation against the plain version's
  // ignore-case flag.
  Require(ReplaceText(text, needle, replacement, count, !ignoreCase, mode) ==
              PlainReplace(text, needle, replacement, count, ignoreCase, mode),
          "ReplaceText");

  Require(TextLeft(text, n).size() <= text.size(), "TextLeft");
  Require(TextRight(text, n).size() <= text.size(), "TextRight");
  Require(TextMid(text, start, n).size() <= text.size(), "TextMid");
  const std::string compact = RemoveSpaces(text, mode);
  Require(compact.size() <= text.size(), "RemoveSpaces");
  // Only Byte stepping demands that no space byte is left; Gbk gets just the size bound.
  if (mode == Stepping::Byte) Require(compact.find(' ') == std::string::npos, "RemoveSpaces");

  const std::string between = TextBetween(text, left, right, keep, caseSensitive, mode);
  // With keep on and both delimiters non-empty, the check requires any result to begin with left
  // and to be long enough to hold both delimiters.
  if (keep && !left.empty() && !right.empty()) {
    Require(between.size() >= left.size() + right.size() &&
                std::string_view(between).substr(0, left.size()) == left,
            "TextBetween keeps its delimiters");
  }
  TextList items;
  AllTextsBetween(text, left, right, keep, caseSensitive, firstOnly, items, mode);
  Require(items.size() <= text.size() + 1, "AllTextsBetween");

  const Blocks walked = TakeBlocks(text, left, right, mode);
  const Blocks literal = testing::TakeBlocksLiterally(text, left, right, mode);
  // The single walk must agree with the literal loop on all three fields.
  Require(walked.inner == literal.inner && walked.rest == literal.rest &&
              walked.unclosed == literal.unclosed,
          "TakeBlocks equals TakeBlocksLiterally");
}

}  // namespace
}  // namespace zandrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zandrel;
  // Inputs without both flag bytes are skipped.
  if (size < 2) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  // The four lines are taken from the front of rest in order, and what remains is the text.
  const std::string_view needle = fuzz::TakeLine(rest);
  const std::string_view replacement = fuzz::TakeLine(rest);
  const std::string_view left = fuzz::TakeLine(rest);
  const std::string_view right = fuzz::TakeLine(rest);
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk})
    fuzz::Check(rest, needle, replacement, left, right, data[0], data[1], mode);
  return 0;
}
