// The record of download address and save path of every saved file of a run.
#pragma once

#include <string>
#include <string_view>

namespace zandrel {

inline constexpr const char* kMappingLogFileName = "对应日志.txt";

class MappingLog {
 public:
  // "源地址：" + A + CR LF "保存地址：" + P + CR LF + 70 "-" + CR LF.
  void AddMapping(std::string_view sourceAddress, std::string_view savePath);
  void Clear() { text_.clear(); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace zandrel
