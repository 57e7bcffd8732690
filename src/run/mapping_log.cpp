#include "run/mapping_log.h"

#include <algorithm>

namespace zandrel {
namespace {

constexpr std::string_view kSourceWord = "源地址：";
constexpr std::string_view kSaveWord = "\r\n保存地址：";
constexpr size_t kRuleLength = 70;

void AppendNumber(std::string& entries, size_t number) {
  do {
    const auto low = static_cast<unsigned char>(number & 0x7F);
    number >>= 7;
    entries.push_back(static_cast<char>(number != 0 ? low | 0x80 : low));
  } while (number != 0);
}

size_t ReadNumber(std::string_view entries, size_t& pos) {
  size_t number = 0;
  for (int shift = 0; pos < entries.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(entries[pos++]);
    number |= static_cast<size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return number;
}

// Appends `piece` as the bytes it shares with `last` and the rest; `last` becomes the piece.
void AppendPiece(std::string& entries, std::string_view piece, std::string& last) {
  const size_t shared = static_cast<size_t>(
      std::mismatch(piece.begin(), piece.end(), last.begin(), last.end()).first - piece.begin());
  AppendNumber(entries, shared);
  AppendNumber(entries, piece.size() - shared);
  entries.append(piece.substr(shared));
  last.assign(piece);
}

// Reads the piece that starts at `pos` into `last`, which holds the previous piece; moves `pos`
// past it.
void ReadPiece(std::string_view entries, size_t& pos, std::string& last) {
  const size_t shared = std::min(ReadNumber(entries, pos), last.size());
  const size_t rest = ReadNumber(entries, pos);
  last.resize(shared);
  last.append(entries.substr(pos, rest));
  pos = std::min(entries.size(), pos + rest);
}

}  // namespace

void MappingLog::AddMapping(std::string_view sourceAddress, std::string_view savePath) {
  // Grown by a quarter at a time, so that the spare room stays small in a long run.
  const size_t needed = entries_.size() + sourceAddress.size() + savePath.size() + 20;
  if (needed > entries_.capacity())
    entries_.reserve(std::max(needed, entries_.capacity() + entries_.capacity() / 4));
  AppendPiece(entries_, sourceAddress, lastAddress_);
  AppendPiece(entries_, savePath, lastPath_);
  textSize_ += kSourceWord.size() + sourceAddress.size() + kSaveWord.size() + savePath.size() + 2 +
               kRuleLength + 2;
}

void MappingLog::Clear() {
  std::string().swap(entries_);
  lastAddress_.clear();
  lastPath_.clear();
  textSize_ = 0;
}

std::string MappingLog::Text() const {
  std::string text;
  text.reserve(textSize_);
  std::string address;
  std::string path;
  for (size_t pos = 0; pos < entries_.size();) {
    ReadPiece(entries_, pos, address);
    ReadPiece(entries_, pos, path);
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
