// The movie-tag loop as it is defined, one replace-all over the whole working copy per movie: the
// reference that MovieTagsOf is compared with. For tests only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/stepping.h"

namespace zandrel::testing {

std::vector<std::string> MovieTagsLiterally(std::string_view pageText, Stepping mode);

}  // namespace zandrel::testing
