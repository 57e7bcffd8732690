// Gathering the tag texts around each ".swf" of a page: the text after the last "<" before the
// first ".swf" up to the next ">", every copy of it removed from a working copy, until no ".swf"
// is left.
//
// Done literally that is one replace-all over the page per movie. MovieTagsOf walks the page
// once instead: a tag text equal (ignoring case) to one taken before is exactly what the earlier
// replace-all removed. It runs the loop literally instead, on these pages and no others, where
// what the loop takes depends on what earlier removals left behind:
//   - a ".swf" with no "<" between it and the end of the tag taken before it;
//   - a ".swf" with no ">" after its "<";
//   - a tag text that holds a "<" (its copies need not stand in tags);
//   - a shorter tail of a new tag text that still holds its ".swf" equals a tag taken before.
// `stats` counts which of the two ran.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "text/walk_stats.h"

namespace zandrel {

std::vector<std::string> MovieTagsOf(std::string_view pageText, Stepping mode,
                                     WalkStats* stats = nullptr);

}  // namespace zandrel
