/*
 * Collects script src= references by running the shared tag-attribute scan for "<script " tags
 * over the page.
 */
#include "scan/scanners.h"
#include "scan/tag_scan.h"

namespace zandrel {

FoundReferences ScanScripts(std::string_view pageText, ScanContext& context) {
  const TagScanParams params{"<script ", "src", "src=", 7, true};
  FoundReferences found;
  TagAttributeScan(pageText, params, context, found);
  return found;
}

}  // namespace zandrel
