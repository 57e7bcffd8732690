#include "paths/relative_path.h"

namespace zandrel {

std::string RelativePath(std::string_view from, std::string_view to) {
  // The folders both paths share, whole names only ("ab/" is not under "a/").
  size_t common = 0;
  for (size_t k = 0; k < from.size() && k < to.size() && from[k] == to[k]; ++k)
    if (from[k] == '/') common = k + 1;
  std::string relative;
  for (size_t k = common; k < from.size(); ++k)
    if (from[k] == '/') relative += "../";
  relative += to.substr(common);
  return relative;
}

}  // namespace zandrel
