// The tag-attribute scan that the markup scanners share: gather the tags that start with an
// opening (and hold a filter word), quote unquoted values, then take every value of one
// attribute in order of first occurrence.
#pragma once

#include <string>
#include <string_view>

#include "scan/scan_context.h"

namespace zandrel {

struct TagScanParams {
  std::string_view opening;     // "<link ", "<script ", "<img ", "<" ...
  std::string_view filterWord;  // a gathered tag must contain it (ignoring case); "" = none
  std::string_view attribute;   // "href=", "src=", "background="
  long window = 7;              // bytes examined from the attribute on for a quote
  bool cutQuery = false;        // a value is cut before its first "?"
  bool keepRest = false;        // TagAttributeScan returns what phase 1 left of the text
};

// Phase 1: gathers the tags of `text` into `gathered` (appending). Returns the text without the
// tags that start with the opening when the parameters keep it, else "".
std::string GatherTags(std::string_view text, const TagScanParams& params, std::string& gathered,
                       Stepping mode, WalkStats* stats = nullptr);

// Phase 2: records the attribute's values from the gathered tags, which it lets go of as soon as
// it has read them.
void TakeAttributeValues(std::string gathered, const TagScanParams& params, ScanContext& context,
                         FoundReferences& found);

// Both phases. Returns what phase 1 left of the text when the parameters keep it, else "": on a
// large page each is a copy of about its size, let go of as soon as it is not needed.
std::string TagAttributeScan(std::string_view text, const TagScanParams& params,
                             ScanContext& context, FoundReferences& found);

}  // namespace zandrel
