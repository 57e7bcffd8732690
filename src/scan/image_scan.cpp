/*
 * Finds image references in page or script text by running the shared tag-attribute scan once for
 * "<img " and once for "<image ", each over the whole text. The script variant then adds quoted
 * image paths to the same list.
 */
#include "scan/quoted_image_scan.h"
#include "scan/scanners.h"
#include "scan/tag_scan.h"

namespace zandrel {
namespace {

// Two full runs, "<img " then "<image ", each from the whole text.
void ScanImageTags(std::string_view text, ScanContext& context, FoundReferences& found) {
  for (std::string_view opening : {std::string_view("<img "), std::string_view("<image ")}) {
    const TagScanParams params{opening, "src", "src=", 7, false};
    TagAttributeScan(text, params, context, found);
  }
}

}  // namespace

FoundReferences ScanImages(std::string_view pageText, ScanContext& context) {
  FoundReferences found;
  ScanImageTags(pageText, context, found);
  return found;
}

FoundReferences ScanScriptImages(std::string_view scriptText, ScanContext& context) {
  FoundReferences found;
  ScanImageTags(scriptText, context, found);
  // Appends after both tag passes, so the quoted-path references follow the tag ones in the list.
  QuotedImageScan(scriptText, context, found);
  return found;
}

}  // namespace zandrel
