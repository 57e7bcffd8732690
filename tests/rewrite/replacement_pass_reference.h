// The replacement pass as it is defined, entry by entry over the whole text: the reference that
// ApplyReplacements is compared with. For tests and benchmarks only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rewrite/replacement_pass.h"

namespace zandrel::testing {

std::string ApplyReplacementsLiterally(std::string_view text,
                                       const std::vector<Replacement>& entries, Stepping mode);

}  // namespace zandrel::testing
