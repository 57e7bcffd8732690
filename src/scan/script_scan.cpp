#include "scan/scanners.h"
#include "scan/tag_scan.h"

namespace zandrel {

void ScanScripts(std::string_view pageText, ResourceList& out, ScanContext& context) {
  const TagScanParams params{"<script ", "src", "src=", 7, true};
  TagAttributeScan(pageText, params, context, {out, context.state.pageRawRefs});
}

}  // namespace zandrel
