// The url() scan over blocks: gather the blocks opening...closing that mention "url", quote
// unquoted url() values, then take every url("...") value in order of first occurrence.
#pragma once

#include <string_view>

#include "scan/scan_context.h"

namespace zandrel {

// `folder` is what references resolve against: "" for the page, a stylesheet's folder address.
void UrlBlockScan(std::string_view text, std::string_view opening, std::string_view closing,
                  std::string_view folder, ScanContext& context, FoundReferences& found);

// The stylesheet address up to and including its last "/"; "" when it holds none.
std::string StylesheetFolder(std::string_view stylesheetAddress, Stepping mode);

}  // namespace zandrel
