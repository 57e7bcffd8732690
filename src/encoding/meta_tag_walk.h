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
//
// Done literally that is one pass over the whole copy per tag. WalkMetaTags gives the same tags
// in about linear time: the tags are indexed once and copies are removed by marking them. It goes
// on with the loop done literally, from the working copy it has reached, as soon as a removal
// could join the text on its two sides into a tag that was not there: when a "<meta " still in
// the copy held the removed tag, or when the bytes before the removal end with the start of
// "<meta". `stats` counts a walk that did so as literal.
void WalkMetaTags(std::string_view text, const MetaTagVisitor& visit, WalkStats* stats = nullptr);

}  // namespace zandrel
