#include "paths/safe_name.h"

namespace zandrel {

std::string SafePathComponent(std::string_view name, Stepping mode) {
  std::string safe = ReplaceText(name, "\\", "_", kAll, true, mode);
  safe = ReplaceText(safe, "/", "_", kAll, true, Stepping::Byte);
  safe = ReplaceText(safe, std::string_view("\0", 1), "_", kAll, true, Stepping::Byte);
  if (safe.empty() || safe == ".") return "_";
  if (safe == "..") return "__";
  return safe;
}

}  // namespace zandrel
