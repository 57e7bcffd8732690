// The replacement pass in one walk over the text, for pages with thousands of references.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/replacement_pass.h"

namespace zandrel {

// The result of ApplyReplacementsLiterally, found in one walk; nullopt for the rare texts where
// a replacement could make a new occurrence (or the checks would cost more than the literal
// pass), which must take the literal pass.
std::optional<std::string> ApplyReplacementsInOneWalk(std::string_view text,
                                                      const std::vector<Replacement>& entries,
                                                      Stepping mode);

}  // namespace zandrel
