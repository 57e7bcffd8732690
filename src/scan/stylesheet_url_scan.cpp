#include "scan/scanners.h"
#include "scan/url_block_scan.h"

namespace zandrel {
namespace {

void ScanStylesheetBlocks(std::string_view text, std::string_view address, std::string_view opening,
                          std::string_view closing, ResourceList& out, ResourceList& raw,
                          ResourceList& resolved, ScanContext& context) {
  const Stepping mode = context.mode();
  const std::string folder = StylesheetFolder(address, mode);
  const std::string work = ReplaceText(text, context.job.pageAddress, "", kAll, true, mode);
  UrlBlockScan(work, opening, closing, folder, context, {out, raw, &resolved});
}

}  // namespace

void ScanStylesheetImports(std::string_view stylesheetText, std::string_view stylesheetAddress,
                           ResourceList& out, ScanContext& context) {
  ScanStylesheetBlocks(stylesheetText, stylesheetAddress, "@import", ";", out,
                       context.state.importRawRefs, context.state.importAddresses, context);
}

void ScanStylesheetImages(std::string_view stylesheetText, std::string_view stylesheetAddress,
                          ResourceList& out, ScanContext& context) {
  ScanStylesheetBlocks(stylesheetText, stylesheetAddress, "{", "}", out,
                       context.state.stylesheetImageRawRefs, context.state.stylesheetImageAddresses,
                       context);
}

}  // namespace zandrel
