// The record of download address and save path of every saved file of a run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zandrel {

inline constexpr const char* kMappingLogFileName = "对应日志.txt";

class MappingLog {
 public:
  // Records one entry; its text is "源地址：" + A + CR LF "保存地址：" + P + CR LF + 70 "-" + CR
  // LF.
  void AddMapping(std::string_view sourceAddress, std::string_view savePath);
  void Clear();
  // The entries in the order recorded.
  std::string Text() const;
  size_t MemoryBytes() const { return entries_.capacity(); }

 private:
  // Each entry as its address and its path, each written as how many of its first bytes it shares
  // with the previous entry's, how many bytes follow and those bytes (numbers seven bits to a
  // byte, low bits first): the text's fixed words and rules are made when it is asked for, and
  // the addresses and paths of a run mostly begin alike, so a run of 500,000 files keeps about 30
  // bytes an entry instead of 180.
  std::string entries_;
  std::string lastAddress_;
  std::string lastPath_;
  size_t textSize_ = 0;
};

}  // namespace zandrel
