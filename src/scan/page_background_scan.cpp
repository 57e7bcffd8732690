#include "scan/scanners.h"
#include "scan/tag_scan.h"
#include "scan/url_block_scan.h"

namespace zandrel {

FoundReferences ScanPageBackgrounds(std::string_view pageText, ScanContext& context) {
  const Stepping mode = context.mode();
  FoundReferences found;
  UrlBlockScan(pageText, "{", "}", "", context, found);
  // The attribute pass does not see the page's own address.
  const std::string text = ReplaceText(pageText, context.job.pageAddress, "", kAll, true, mode);
  if (FindText(text, "background", 1, true, mode) == -1) return found;
  const TagScanParams params{"<", "", "background=", 13, false};
  TagAttributeScan(text, params, context, found);
  return found;
}

}  // namespace zandrel
