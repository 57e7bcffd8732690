// The meta tags of a text, in the order a shrinking working copy gives them up.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "text/walk_stats.h"

namespace zandrel {

// Receives one meta tag, spelled "<meta " + its inside + ">"; returns true to end the walk.
using MetaTagVisitor = std::function<bool(const std::string& tag)>;

// The working-copy loop: the first "<meta " (any letter case) up to the next ">" after it is the
// tag; that tag and every copy of it (ignoring case) are removed from the copy, and the next tag
// is taken from what remains. A "<meta " with no ">" after it ends the walk. Steps byte by byte.
// One pass over the whole copy per tag.
void WalkMetaTagsLiterally(std::string work, const MetaTagVisitor& visit);

// The same tags in the same order as WalkMetaTagsLiterally, in about linear time: the tags are
// indexed once and copies are removed by marking them. When a removal could join the text on
// either side into a different tag, the walk goes on with the working-copy loop from that state.
void WalkMetaTags(std::string_view text, const MetaTagVisitor& visit, WalkStats* stats = nullptr);

}  // namespace zandrel
