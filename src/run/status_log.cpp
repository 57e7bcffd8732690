/*
 * Builds "#" status lines and hands every piece to the sink, keeping a copy only under Keep::Text.
 */
#include "run/status_log.h"

namespace zandrel {

void StatusLog::AppendLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 3);
  line += '#';
  line += text;
  line += "\r\n";
  AppendRaw(line);
}

void StatusLog::AppendRaw(std::string_view text) {
  if (keep_ == Keep::Text) text_.append(text);
  if (sink_) sink_(text);
}

}  // namespace zandrel
