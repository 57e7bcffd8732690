#include "scan/scanners.h"
#include "scan/tag_scan.h"
#include "scan/url_block_scan.h"

namespace zandrel {

void ScanPageBackgrounds(std::string_view pageText, ResourceList& out, ScanContext& context) {
  const Stepping mode = context.mode();
  RecordLists lists{out, context.state.pageRawRefs};
  UrlBlockScan(pageText, "{", "}", "", context, lists);
  // The attribute pass does not see the page's own address.
  const std::string text =
      ReplaceText(pageText, context.job.pageAddress, "", kAll, CaseSensitivity::Match, mode);
  if (FindText(text, "background", 1, CaseSensitivity::Ignore, mode) == -1) return;
  const TagScanParams params{"<", "", "background=", 13, false};
  TagAttributeScan(text, params, context, lists);
}

}  // namespace zandrel
