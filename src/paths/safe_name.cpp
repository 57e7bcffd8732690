#include "paths/safe_name.h"

namespace zandrel {

std::string SafePathComponent(std::string_view name, Stepping mode) {
  std::string safe = ReplaceText(name, "\\", "_", kAll, CaseSensitivity::Match, mode);
  safe = ReplaceText(safe, "/", "_", kAll, CaseSensitivity::Match, Stepping::Byte);
  safe = ReplaceText(safe, std::string_view("\0", 1), "_", kAll, CaseSensitivity::Match,
                     Stepping::Byte);
  if (safe.empty() || safe == ".") return "_";
  if (safe == "..") return "__";
  return safe;
}

}  // namespace zandrel
