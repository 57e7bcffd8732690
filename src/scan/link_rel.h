// What the rel of a <link> tag says a browser loads with it.
#pragma once

#include <string_view>

namespace zandrel {

// The rel holds "stylesheet".
bool RelLoadsStylesheet(std::string_view rel);

// The rel holds icon, apple-touch-icon, mask-icon, preload, modulepreload or prefetch.
bool RelLoadsResource(std::string_view rel);

}  // namespace zandrel
