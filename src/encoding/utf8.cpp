/*
 * NextUtf8Sequence sorts the front sequence by its lead byte into a length and a narrowed range
 * for the second byte, then checks the remaining continuation bytes. ReplaceMalformedUtf8 walks
 * the input with it, copying whole characters and writing one replacement per broken sequence.
 */
#include "encoding/utf8.h"

namespace zandrel {

namespace {

struct ByteRange {
  unsigned char low;
  unsigned char high;
};

constexpr ByteRange kContinuation{0x80, 0xBF};

bool InRange(unsigned char byte, ByteRange range) {
  return byte >= range.low && byte <= range.high;
}

}  // namespace

Utf8Sequence NextUtf8Sequence(std::string_view bytes) {
  if (bytes.empty()) return {0, false};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {1, true};

  // The range of the second byte depends on the lead byte; it rules out overlong forms,
  // surrogates and values above U+10FFFF. The other continuation bytes are 80..BF.
  size_t length = 0;
  ByteRange second = kContinuation;
  // C0 and C1 could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead == 0xE0) {
    length = 3;
    // For example, E0 80 80 would be an overlong U+0000, hence A0 as the low bound.
    second = {0xA0, 0xBF};
  } else if (lead == 0xED) {
    length = 3;
    // ED A0 and above would encode the surrogates from U+D800.
    second = {0x80, 0x9F};
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    length = 3;
  } else if (lead == 0xF0) {
    length = 4;
    second = {0x90, 0xBF};
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    length = 4;
  } else if (lead == 0xF4) {
    length = 4;
    // F4 90 would start a value above U+10FFFF.
    second = {0x80, 0x8F};
  } else {
    return {1, false};
  }

  for (size_t i = 1; i < length; ++i) {
    // For example, E2 82 at the end of input gives {2, false}.
    if (i >= bytes.size()) return {i, false};
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!InRange(byte, i == 1 ? second : kContinuation)) return {i, false};
  }
  return {length, true};
}

std::string ReplaceMalformedUtf8(std::string_view bytes, std::string_view replacement) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    const Utf8Sequence seq = NextUtf8Sequence(bytes.substr(pos));
    if (seq.wellFormed) {
      out.append(bytes.substr(pos, seq.length));
    } else {
      out.append(replacement);
    }
    // The length is at least 1 here, so the walk always moves on.
    pos += seq.length;
  }
  return out;
}

}  // namespace zandrel
