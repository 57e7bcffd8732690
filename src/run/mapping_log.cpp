#include "run/mapping_log.h"

#include <algorithm>

namespace zandrel {
namespace {

constexpr std::string_view kSourceWord = "源地址：";
constexpr std::string_view kSaveWord = "\r\n保存地址：";
constexpr size_t kRuleLength = 70;

void AppendPiece(std::string& entries, std::string_view piece) {
  size_t length = piece.size();
  do {
    const auto low = static_cast<unsigned char>(length & 0x7F);
    length >>= 7;
    entries.push_back(static_cast<char>(length != 0 ? low | 0x80 : low));
  } while (length != 0);
  entries.append(piece);
}

// The piece that starts at `pos`; moves `pos` past it.
std::string_view ReadPiece(std::string_view entries, size_t& pos) {
  size_t length = 0;
  for (int shift = 0; pos < entries.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(entries[pos++]);
    length |= static_cast<size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  const std::string_view piece = entries.substr(pos, length);
  pos += piece.size();
  return piece;
}

}  // namespace

void MappingLog::AddMapping(std::string_view sourceAddress, std::string_view savePath) {
  // Grown by a quarter at a time, so that the spare room stays small in a long run.
  const size_t needed = entries_.size() + sourceAddress.size() + savePath.size() + 20;
  if (needed > entries_.capacity())
    entries_.reserve(std::max(needed, entries_.capacity() + entries_.capacity() / 4));
  AppendPiece(entries_, sourceAddress);
  AppendPiece(entries_, savePath);
  textSize_ += kSourceWord.size() + sourceAddress.size() + kSaveWord.size() + savePath.size() + 2 +
               kRuleLength + 2;
}

void MappingLog::Clear() {
  std::string().swap(entries_);
  textSize_ = 0;
}

std::string MappingLog::Text() const {
  std::string text;
  text.reserve(textSize_);
  for (size_t pos = 0; pos < entries_.size();) {
    const std::string_view address = ReadPiece(entries_, pos);
    const std::string_view path = ReadPiece(entries_, pos);
    text += kSourceWord;
    text += address;
    text += kSaveWord;
    text += path;
    text += "\r\n";
    text.append(kRuleLength, '-');
    text += "\r\n";
  }
  return text;
}

}  // namespace zandrel
