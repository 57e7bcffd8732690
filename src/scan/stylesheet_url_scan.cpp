#include "scan/scanners.h"
#include "scan/string_import_scan.h"
#include "scan/url_block_scan.h"

namespace zandrel {
namespace {

void ScanStylesheetBlocks(std::string_view text, std::string_view address, std::string_view opening,
                          std::string_view closing, ResourceList& out, ResourceList& raw,
                          ResourceList& resolved, ScanContext& context) {
  const Stepping mode = context.mode();
  const std::string folder = StylesheetFolder(address, mode);
  const std::string work =
      ReplaceText(text, context.job.pageAddress, "", kAll, CaseSensitivity::Match, mode);
  UrlBlockScan(work, opening, closing, folder, context, {out, raw, &resolved});
}

}  // namespace

void ScanStylesheetImports(std::string_view stylesheetText, std::string_view stylesheetAddress,
                           ResourceList& out, ScanContext& context) {
  RunState& state = context.state;
  ScanStylesheetBlocks(stylesheetText, stylesheetAddress, "@import", ";", out, state.importRawRefs,
                       state.importAddresses, context);
  // Then the imports written as strings.
  const Stepping mode = context.mode();
  if (FindText(stylesheetText, "@import", 1, CaseSensitivity::Ignore, mode) == -1) return;
  const std::string work =
      ReplaceText(stylesheetText, context.job.pageAddress, "", kAll, CaseSensitivity::Match, mode);
  const std::string folder = StylesheetFolder(stylesheetAddress, mode);
  StringImportScan(work, {folder, "url(\"", false}, context,
                   {out, state.importRawRefs, &state.importAddresses});
}

void ScanStylesheetImages(std::string_view stylesheetText, std::string_view stylesheetAddress,
                          ResourceList& out, ScanContext& context) {
  ScanStylesheetBlocks(stylesheetText, stylesheetAddress, "{", "}", out,
                       context.state.stylesheetImageRawRefs, context.state.stylesheetImageAddresses,
                       context);
}

}  // namespace zandrel
