// Imports written as a string, `@import "x.css";` or `@import 'x.css' screen;`, taken exactly like
// the url() imports of the same text: the value as written is the raw reference, and the match
// text is the one `@import url("x.css")` has there.
#pragma once

#include <string_view>

#include "scan/scan_context.h"

namespace zandrel {

struct StringImportParams {
  std::string_view folder;       // what the imports resolve against: "" for the page
  std::string_view matchPrefix;  // before `value"` in the match text: "\"" or "url(\""
  bool cutQuery = false;         // the raw reference ends before its first "?"
};

// Records the string imports of `text` in order.
void StringImportScan(std::string_view text, const StringImportParams& params, ScanContext& context,
                      FoundReferences& found);

}  // namespace zandrel
