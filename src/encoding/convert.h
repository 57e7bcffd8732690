// Conversion between GBK and UTF-8 (iconv). The local code page on Linux is UTF-8; GBK is the
// double-byte code page of GBK pages.
#pragma once

#include <string>
#include <string_view>

namespace zandrel {

// GBK -> UTF-8; empty when the converter refuses the input.
std::string LocalToUtf8(std::string_view gbk);
// UTF-8 -> GBK; when that yields nothing, DecodeUtf8Lenient(bytes).
std::string Utf8ToLocal(std::string_view utf8);
// Reads the bytes as UTF-8 and never fails: each malformed sequence and each character GBK cannot
// hold becomes "?"; a byte-order mark at the front is dropped. Returns GBK text.
std::string DecodeUtf8Lenient(std::string_view utf8);
// GBK -> UTF-8 that never fails: bytes that do not convert become U+FFFD (a lead byte with a
// byte >= 0x80 after it makes one U+FFFD of the pair; with an ASCII byte after it, of itself). For
// text that leaves a GBK run for the user or the disk (status lines, mapping log, file names).
std::string GbkToUtf8Lenient(std::string_view gbk);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
// The bytes as well-formed UTF-8, never failing: each malformed sequence becomes U+FFFD. For
// bytes meant to be UTF-8 that are shown to the user.
std::string RepairUtf8(std::string_view bytes);

}  // namespace zandrel
