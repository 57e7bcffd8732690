#include "scan/quoted_image_scan.h"
#include "scan/scanners.h"
#include "scan/tag_scan.h"

namespace zandrel {
namespace {

// Two full runs, "<img " then "<image ", each from the whole text.
void ScanImageTags(std::string_view text, ScanContext& context, RecordLists lists) {
  for (std::string_view opening : {std::string_view("<img "), std::string_view("<image ")}) {
    const TagScanParams params{opening, "src", "src=", 7, false};
    TagAttributeScan(text, params, context, lists);
  }
}

}  // namespace

void ScanImages(std::string_view pageText, ResourceList& out, ScanContext& context) {
  ScanImageTags(pageText, context, {out, context.state.pageRawRefs});
}

void ScanScriptImages(std::string_view scriptText, ResourceList& out, ScanContext& context) {
  const RecordLists lists{out, context.state.scriptRawRefs};
  ScanImageTags(scriptText, context, lists);
  QuotedImageScan(scriptText, context, lists);
}

}  // namespace zandrel
