// The replacement pass in one walk over the text, for pages with thousands of references: the
// fast half of ApplyReplacements, which is the one to call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rewrite/replacement_pass.h"

namespace zandrel {

// The result of the entry-by-entry pass, found in one walk; nullopt for the texts that
// ApplyReplacements passes entry by entry (replacement_pass.h).
std::optional<std::string> ApplyReplacementsInOneWalk(std::string_view text,
                                                      const std::vector<ReplacementView>& entries,
                                                      Stepping mode);
std::optional<std::string> ApplyReplacementsInOneWalk(std::string_view text,
                                                      const std::vector<Replacement>& entries,
                                                      Stepping mode);

}  // namespace zandrel
