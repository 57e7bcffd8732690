/*
 * Sorts a <link> rel value by its tokens: one test for stylesheets, and one for a fixed set of
 * other resource kinds.
 */
#include "scan/link_rel.h"

#include "text/markup.h"

namespace zandrel {

bool RelLoadsStylesheet(std::string_view rel) { return HasToken(rel, "stylesheet"); }

bool RelLoadsResource(std::string_view rel) {
  for (std::string_view token :
       {"icon", "apple-touch-icon", "mask-icon", "preload", "modulepreload", "prefetch"})
    if (HasToken(rel, token)) return true;
  return false;
}

}  // namespace zandrel
