#include "encoding/convert.h"

#include <optional>

#include "encoding/iconv_converter.h"
#include "encoding/utf8.h"

namespace zandrel {

namespace {

constexpr const char* kGbk = "GBK";
constexpr const char* kUtf8 = "UTF-8";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The whole input converted, or nothing when any part of it is refused.
std::optional<std::string> ConvertWhole(std::string_view in, const char* to, const char* from) {
  IconvConverter converter(to, from);
  if (!converter.IsOpen()) return std::nullopt;
  std::string out;
  out.reserve(in.size() + in.size() / 2);
  if (converter.ConvertUntilRefused(in, out) != in.size()) return std::nullopt;
  return out;
}

bool IsAscii(char byte) { return static_cast<unsigned char>(byte) < 0x80; }

// How many bytes one undecodable GBK character takes: a lead byte takes the byte after it along
// unless that byte is ASCII, which is then read again on its own.
size_t UndecodableGbkLength(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  const bool isLead = lead >= 0x81 && lead <= 0xFE;
  return (isLead && rest.size() > 1 && !IsAscii(rest[1])) ? 2 : 1;
}

}  // namespace

std::string LocalToUtf8(std::string_view gbk) {
  return ConvertWhole(gbk, kUtf8, kGbk).value_or(std::string());
}

std::string Utf8ToLocal(std::string_view utf8) {
  std::optional<std::string> converted = ConvertWhole(utf8, kGbk, kUtf8);
  if (converted && !converted->empty()) return *converted;
  return DecodeUtf8Lenient(utf8);
}

std::string DecodeUtf8Lenient(std::string_view utf8) {
  if (utf8.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    utf8.remove_prefix(kByteOrderMark.size());
  }
  const std::string repaired = ReplaceMalformedUtf8(utf8, "?");
  const std::string_view text = repaired;
  IconvConverter converter(kGbk, kUtf8);
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    pos += converter.ConvertUntilRefused(text.substr(pos), out);
    if (pos >= text.size()) break;
    // The text is well-formed here, so what stops the converter is one whole character.
    const Utf8Sequence seq = NextUtf8Sequence(text.substr(pos));
    if (!converter.IsOpen() && IsAscii(text[pos])) {
      out += text[pos];
    } else {
      out += '?';
    }
    pos += seq.length;
  }
  return out;
}

std::string GbkToUtf8Lenient(std::string_view gbk) {
  IconvConverter converter(kUtf8, kGbk);
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2);
  size_t pos = 0;
  while (pos < gbk.size()) {
    pos += converter.ConvertUntilRefused(gbk.substr(pos), out);
    if (pos >= gbk.size()) break;
    if (!converter.IsOpen() && IsAscii(gbk[pos])) {
      out += gbk[pos];
      ++pos;
      continue;
    }
    out.append(kReplacementCharacter);
    pos += UndecodableGbkLength(gbk.substr(pos));
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    const Utf8Sequence seq = NextUtf8Sequence(bytes.substr(pos));
    if (!seq.wellFormed) return false;
    pos += seq.length;
  }
  return true;
}

std::string RepairUtf8(std::string_view bytes) {
  return ReplaceMalformedUtf8(bytes, kReplacementCharacter);
}

}  // namespace zandrel
