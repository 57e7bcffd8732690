/*
 * Finds the references of one stylesheet: its @import targets, and the url() values inside its
 * rule blocks, both resolved against the stylesheet's folder. Each scan first drops every copy of
 * the page's address from the text, then hands the result to UrlBlockScan. The import scan also
 * runs the string-import scan over that same reduced text.
 */
#include "scan/scanners.h"
#include "scan/string_import_scan.h"
#include "scan/url_block_scan.h"

namespace zandrel {
namespace {

// The stylesheet with every occurrence of the page's address taken out; the text itself, not a
// copy, when it holds none (nearly always).
std::string_view WithoutPageAddress(std::string_view text, ScanContext& context,
                                    std::string& storage) {
  const std::string& page = context.job.pageAddress;
  const Stepping mode = context.mode();
  // The replace runs only when the address occurs; otherwise no copy is made and the view is the
  // caller's text, so `storage` must outlive the returned view either way.
  if (page.empty() || FindText(text, page, 1, CaseSensitivity::Match, mode) == -1) return text;
  storage = ReplaceText(text, page, "", kAll, CaseSensitivity::Match, mode);
  return storage;
}

}  // namespace

FoundReferences ScanStylesheetImports(std::string_view stylesheetText,
                                      std::string_view stylesheetAddress, ScanContext& context) {
  const Stepping mode = context.mode();
  FoundReferences found;
  std::string storage;
  const std::string_view work = WithoutPageAddress(stylesheetText, context, storage);
  const std::string folder = StylesheetFolder(stylesheetAddress, mode);
  UrlBlockScan(work, "@import", ";", folder, context, found);
  // Then the imports written as strings.
  if (FindText(stylesheetText, "@import", 1, CaseSensitivity::Ignore, mode) == -1) return found;
  // Match text opens with url(" so a string import gets the match its url() form would, and the
  // query is kept, unlike the page scan.
  StringImportScan(work, {folder, "url(\"", false}, context, found);
  return found;
}

FoundReferences ScanStylesheetImages(std::string_view stylesheetText,
                                     std::string_view stylesheetAddress, ScanContext& context) {
  FoundReferences found;
  std::string storage;
  UrlBlockScan(WithoutPageAddress(stylesheetText, context, storage), "{", "}",
               StylesheetFolder(stylesheetAddress, context.mode()), context, found);
  return found;
}

}  // namespace zandrel
