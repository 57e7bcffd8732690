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
  // Each entry as the length of the address, the address, the length of the path and the path
  // (lengths seven bits to a byte, low bits first): the text's fixed words and rules are made
  // when it is asked for, so a run of 500,000 files keeps 80 bytes an entry instead of 180.
  std::string entries_;
  size_t textSize_ = 0;
};

}  // namespace zandrel
