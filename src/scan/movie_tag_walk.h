// Gathering the tag texts around each ".swf" of a page: the text after the last "<" before the
// first ".swf" up to the next ">", every copy of it removed from a working copy, until no ".swf"
// is left.
//
// Done literally that is one replace-all over the page per movie. MovieTagsOf walks the page
// once instead: a tag text equal (ignoring case) to one taken before is exactly what the earlier
// replace-all removed. Pages where a removal could cut a tag apart, or where a ".swf" has no tag
// of its own around it, are taken by the literal loop, so the result is always the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "text/walk_stats.h"

namespace zandrel {

std::vector<std::string> MovieTagsOf(std::string_view pageText, Stepping mode,
                                     WalkStats* stats = nullptr);

// The loop done literally; the reference for MovieTagsOf.
std::vector<std::string> MovieTagsLiterally(std::string_view pageText, Stepping mode);

}  // namespace zandrel
