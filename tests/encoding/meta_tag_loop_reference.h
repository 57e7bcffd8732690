// The meta-tag loop as it is defined, one replace-all over the whole working copy per tag: the
// reference that WalkMetaTags is compared with. For tests only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zandrel::testing {

// Every tag the loop takes, in order.
std::vector<std::string> MetaTagsLiterally(std::string_view text);

}  // namespace zandrel::testing
