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
// Reads the bytes as UTF-8 and never fails: malformed sequences and characters GBK cannot hold
// become "?". Returns GBK text.
std::string DecodeUtf8Lenient(std::string_view utf8);
// GBK -> UTF-8 that never fails: bytes that do not convert become U+FFFD. For text that leaves a
// GBK run for the user or the disk (status lines, mapping log, file names).
std::string GbkToUtf8Lenient(std::string_view gbk);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

}  // namespace zandrel
