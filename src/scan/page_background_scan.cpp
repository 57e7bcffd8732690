#include "scan/scanners.h"
#include "scan/tag_scan.h"
#include "scan/url_block_scan.h"

namespace zandrel {

FoundReferences ScanPageBackgrounds(std::string_view pageText, ScanContext& context) {
  const Stepping mode = context.mode();
  FoundReferences found;
  UrlBlockScan(pageText, "{", "}", "", context, found);
  // The attribute pass does not see the page's own address. A page that does not hold it is
  // read as it is, without a copy.
  std::string withoutAddress;
  std::string_view text = pageText;
  if (FindText(pageText, context.job.pageAddress, 1, CaseSensitivity::Match, mode) != -1) {
    withoutAddress =
        ReplaceText(pageText, context.job.pageAddress, "", kAll, CaseSensitivity::Match, mode);
    text = withoutAddress;
  }
  if (FindText(text, "background", 1, CaseSensitivity::Ignore, mode) == -1) return found;
  const TagScanParams params{"<", "", "background=", 13, false};
  TagAttributeScan(text, params, context, found);
  return found;
}

}  // namespace zandrel
