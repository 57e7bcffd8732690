#include "scan/scanners.h"
#include "scan/string_import_scan.h"
#include "scan/url_block_scan.h"

namespace zandrel {
namespace {

void ScanStylesheetBlocks(std::string_view text, std::string_view address, std::string_view opening,
                          std::string_view closing, ScanContext& context, FoundReferences& found) {
  const Stepping mode = context.mode();
  const std::string folder = StylesheetFolder(address, mode);
  const std::string work = ReplaceText(text, context.job.pageAddress, "", kAll, true, mode);
  UrlBlockScan(work, opening, closing, folder, context, found);
}

}  // namespace

FoundReferences ScanStylesheetImports(std::string_view stylesheetText,
                                      std::string_view stylesheetAddress, ScanContext& context) {
  FoundReferences found;
  ScanStylesheetBlocks(stylesheetText, stylesheetAddress, "@import", ";", context, found);
  // Then the imports written as strings.
  const Stepping mode = context.mode();
  if (FindText(stylesheetText, "@import", 1, true, mode) == -1) return found;
  const std::string work =
      ReplaceText(stylesheetText, context.job.pageAddress, "", kAll, true, mode);
  const std::string folder = StylesheetFolder(stylesheetAddress, mode);
  StringImportScan(work, {folder, "url(\"", false}, context, found);
  return found;
}

FoundReferences ScanStylesheetImages(std::string_view stylesheetText,
                                     std::string_view stylesheetAddress, ScanContext& context) {
  FoundReferences found;
  ScanStylesheetBlocks(stylesheetText, stylesheetAddress, "{", "}", context, found);
  return found;
}

}  // namespace zandrel
