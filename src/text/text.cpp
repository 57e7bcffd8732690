/*
 * Byte-string search, cutting and replacing in two layers. RawFind and RawFindLast find a needle
 * at any byte offset, using memmem, memchr and memrchr for the scanning, and FindFrom keeps only
 * hits that start on a character boundary. FindText and FindLastText turn 0-based offsets into
 * positions counted from 1 and map npos to -1, and ReplaceText walks left to right with FindFrom.
 * In Stepping::Byte every hit already lies on a boundary, so the raw result is used as it is.
 */
#include "text/text.h"

#include <algorithm>
#include <cstring>

#include "text/offsets.h"

namespace zandrel {
namespace {

constexpr size_t npos = std::string_view::npos;
// The stretch of text searched at a time for a byte with two spellings.
constexpr size_t kWindow = 4096;

// Compares exactly n bytes, so both pointers need n readable bytes; RawFind and RawFindLast only
// pass starts at or before text.size() - n.
bool EqualsFolded(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (AsciiFold(static_cast<unsigned char>(a[i])) != AsciiFold(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// First byte offset >= from where needle matches, at any byte (boundaries are checked by callers).
size_t RawFind(std::string_view text, std::string_view needle, size_t from, bool ignoreCase) {
  const size_t n = needle.size();
  // This also catches a from past the end, so neither text.size() - from nor last below can wrap.
  if (from > text.size() || text.size() - from < n) return npos;
  // Without case folding, or when the needle has no letter to fold, a plain byte search gives the
  // answer.
  if (!ignoreCase || !HasAsciiLetter(needle)) {
    const void* hit = memmem(text.data() + from, text.size() - from, needle.data(), n);
    return hit ? static_cast<const char*>(hit) - text.data() : npos;
  }
  // Anchor on a byte that has one spelling, found with memchr; verify the rest folded.
  size_t anchor = 0;
  while (anchor < n && IsAsciiLetter(static_cast<unsigned char>(needle[anchor]))) ++anchor;
  const char* base = text.data();
  const size_t last = text.size() - n;  // last possible start
  // anchor is the first non-letter byte of the needle, and memchr looks for it only in [from +
  // anchor, last + anchor], so every hit gives a start that fits. Example: needle "ab1" in "xAB1"
  // from 0: last is 1, memchr looks at bytes 2..3 and finds '1' at 3, so the start is 1; "AB1"
  // folds equal to "ab1", so the result is 1.
  if (anchor < n) {
    size_t pos = from + anchor;
    while (pos <= last + anchor) {
      const void* hit = memchr(base + pos, needle[anchor], last + anchor - pos + 1);
      if (!hit) return npos;
      const size_t at = static_cast<const char*>(hit) - base;
      const size_t start = at - anchor;
      if (EqualsFolded(base + start, needle.data(), n)) return start;
      pos = at + 1;
    }
    return npos;
  }
  // All letters: follow both spellings of the first byte, a window at a time, so that a search
  // costs about the distance to its match even when one spelling never comes.
  const char lower = static_cast<char>(AsciiFold(static_cast<unsigned char>(needle[0])));
  // upper is 32 below the folded spelling, which is the ASCII distance between the two cases of a
  // letter.
  const char upper = static_cast<char>(lower - 32);
  // Windows are taken in increasing order, and hits within a window are tried in increasing order,
  // so the first folded match returned is the earliest one. end stops at last + 1, so no candidate
  // runs past the text.
  for (size_t pos = from; pos <= last; pos += kWindow) {
    const char* window = base + pos;
    const char* end = window + std::min(kWindow, last - pos + 1);
    const char* lo = static_cast<const char*>(memchr(window, lower, end - window));
    const char* up = static_cast<const char*>(memchr(window, upper, end - window));
    while (lo || up) {
      const char* hit = !lo ? up : !up ? lo : std::min(lo, up);
      if (EqualsFolded(hit, needle.data(), n)) return hit - base;
      if (hit == lo)
        lo = static_cast<const char*>(memchr(hit + 1, lower, end - hit - 1));
      else
        up = static_cast<const char*>(memchr(hit + 1, upper, end - hit - 1));
    }
  }
  return npos;
}

// Last byte offset where needle matches, at any byte; the same windows from the end.
size_t RawFindLast(std::string_view text, std::string_view needle, bool ignoreCase) {
  const size_t n = needle.size();
  if (text.size() < n) return npos;
  // The first byte has a second spelling only when case is ignored and that byte is a letter;
  // first ^ 0x20 flips the case of an ASCII letter.
  const bool twoSpellings = ignoreCase && IsAsciiLetter(static_cast<unsigned char>(needle[0]));
  const char first = needle[0];
  const char other = twoSpellings ? static_cast<char>(first ^ 0x20) : first;
  const char* base = text.data();
  // Windows move back from the last possible start. With 10000 bytes and a 3-byte needle they
  // cover starts [5902, 9998), then [1806, 5902), then [0, 1806), and then end reaches 0.
  for (size_t end = text.size() - n + 1; end > 0;) {  // candidates start before `end`
    const size_t begin = end > kWindow ? end - kWindow : 0;
    const char* window = base + begin;
    const char* a = static_cast<const char*>(memrchr(window, first, end - begin));
    const char* b =
        twoSpellings ? static_cast<const char*>(memrchr(window, other, end - begin)) : nullptr;
    while (a || b) {
      // The larger hit is the later start, so the first match found is the last one in the text.
      // After a miss, only the spelling just used is searched again, and only before the hit.
      const char* hit = !a ? b : !b ? a : std::max(a, b);
      const bool match =
          ignoreCase ? EqualsFolded(hit, needle.data(), n) : memcmp(hit, needle.data(), n) == 0;
      if (match) return hit - base;
      if (hit == a)
        a = hit > window ? static_cast<const char*>(memrchr(window, first, hit - window)) : nullptr;
      else
        b = hit > window ? static_cast<const char*>(memrchr(window, other, hit - window)) : nullptr;
    }
    end = begin;
  }
  return npos;
}

}  // namespace

std::string_view AsText(std::string_view bytes) {
  const void* zero = memchr(bytes.data(), 0, bytes.size());
  return zero ? bytes.substr(0, static_cast<const char*>(zero) - bytes.data()) : bytes;
}

size_t FindFrom(std::string_view text, std::string_view needle, size_t from,
                CaseSensitivity letters, Stepping mode) {
  const bool ignoreCase = letters == CaseSensitivity::Ignore;
  // An offset at or past the end finds nothing, even for an empty needle.
  if (from >= text.size()) return npos;
  if (needle.empty()) return from;
  size_t boundary = from;  // a known character boundary at or before every candidate
  size_t pos = from;
  // Example in Stepping::Gbk: text B0 41 41, needle 41, from 0. RawFind gives 1, and boundary
  // steps from 0 to 2 over the two-byte character, so 1 lies inside it. The search goes on from 2,
  // finds 2, and boundary equals 2.
  while (true) {
    const size_t hit = RawFind(text, needle, pos, ignoreCase);
    // In Stepping::Byte every offset is a boundary, so the raw hit stands.
    if (hit == npos || mode == Stepping::Byte) return hit;
    while (boundary < hit) boundary += CharLength(text, boundary, mode);
    if (boundary == hit) return hit;
    pos = boundary;  // the candidate began on a second byte; go on from the next character
  }
}

long FindText(std::string_view text, std::string_view needle, long start, CaseSensitivity letters,
              Stepping mode) {
  // A start below 1 is read as 1; start - 1 below turns it into a 0-based offset.
  if (start < 1) start = 1;
  if (static_cast<size_t>(start) > text.size()) return -1;
  if (needle.empty()) return 1;
  const size_t hit = FindFrom(text, needle, static_cast<size_t>(start - 1), letters, mode);
  return hit == npos ? -1 : static_cast<long>(hit) + 1;
}

long FindLastText(std::string_view text, std::string_view needle, CaseSensitivity letters,
                  Stepping mode) {
  if (text.empty()) return -1;
  if (needle.empty()) return 1;
  // Every byte is a boundary here, so one backward search is enough.
  if (mode == Stepping::Byte) {
    const size_t hit = RawFindLast(text, needle, letters == CaseSensitivity::Ignore);
    return hit == npos ? -1 : static_cast<long>(hit) + 1;
  }
  size_t last = npos;
  // Stepping backward could not tell where characters start, so matches are walked forward from 0
  // and the last one is kept. Each next search begins one character after the previous hit, which
  // keeps it on a boundary and still finds overlapping matches.
  for (size_t hit = FindFrom(text, needle, 0, letters, mode); hit != npos;) {
    last = hit;
    const size_t next = hit + CharLength(text, hit, mode);
    hit = FindFrom(text, needle, next, letters, mode);
  }
  return last == npos ? -1 : static_cast<long>(last) + 1;
}

std::string TextLeft(std::string_view text, long n) {
  if (n <= 0) return {};
  return std::string(text.substr(0, static_cast<size_t>(n)));
}

std::string TextRight(std::string_view text, long n) {
  if (n <= 0) return {};
  // Clamping keeps text.size() - count from wrapping when n is larger than the text.
  const size_t count = std::min(static_cast<size_t>(n), text.size());
  return std::string(text.substr(text.size() - count));
}

std::string TextMid(std::string_view text, long start, long n) {
  if (start < 1 || n <= 0 || static_cast<size_t>(start) > text.size()) return {};
  // start lies inside the text here, and substr clamps n, so TextMid("abcdef", 5, 10) gives "ef".
  return std::string(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n)));
}

std::string ReplaceText(std::string_view text, std::string_view old, std::string_view replacement,
                        long count, CaseSensitivity letters, Stepping mode) {
  if (old.empty() || text.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  long done = 0;
  // Any count other than kAll that is 0 or below replaces nothing.
  while (count == kAll || done < count) {
    const size_t hit = FindFrom(text, old, pos, letters, mode);
    if (hit == npos) break;
    out.append(text.data() + pos, hit - pos);
    out.append(replacement);
    // Going on after the whole match keeps replaced text from being rescanned and stops matches
    // from overlapping: "aaa" with old "aa" gets one replacement and keeps the last "a".
    pos = hit + old.size();
    ++done;
  }
  // The tail after the last match is copied unchanged.
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

std::string RemoveSpaces(std::string_view text, Stepping mode) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      ++i;
      continue;
    }
    // The text is walked a whole character at a time, so A1 A1 is dropped only when it is one
    // character. It is kept when it is the second byte of one character followed by the first byte
    // of the next.
    if (mode == Stepping::Gbk) {
      const size_t len = CharLength(text, i, mode);
      if (len == 2 && c == 0xA1 && static_cast<unsigned char>(text[i + 1]) == 0xA1) {
        i += 2;
        continue;
      }
      out.append(text.substr(i, len));
      i += len;
      continue;
    }
    // substr stops at the end of the text, so a truncated sequence in the last bytes is kept.
    if (c == 0xE3 && text.substr(i, 3) == "\xE3\x80\x80") {  // U+3000 IDEOGRAPHIC SPACE
      i += 3;
      continue;
    }
    out.push_back(static_cast<char>(c));
    ++i;
  }
  return out;
}

}  // namespace zandrel
