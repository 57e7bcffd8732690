#include "run/mapping_log.h"

namespace zandrel {

void MappingLog::AddMapping(std::string_view sourceAddress, std::string_view savePath) {
  text_ += "源地址：";
  text_ += sourceAddress;
  text_ += "\r\n保存地址：";
  text_ += savePath;
  text_ += "\r\n";
  text_.append(70, '-');
  text_ += "\r\n";
}

}  // namespace zandrel
