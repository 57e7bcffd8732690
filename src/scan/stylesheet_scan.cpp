#include "scan/scanners.h"
#include "scan/string_import_scan.h"
#include "scan/tag_scan.h"
#include "text/cut.h"
#include "text/markup.h"

namespace zandrel {

FoundReferences ScanStylesheets(std::string_view text, ScanContext& context) {
  const Stepping mode = context.mode();
  FoundReferences found;
  const TagScanParams params{"<link ", ".css", "href=", 7, true, true};
  // What is left without the <link tags is searched for imports written in the text itself.
  const std::string rest = TagAttributeScan(text, params, context, found);
  if (FindText(rest, "@import url(", 1, CaseSensitivity::Match, mode) != -1) {
    TextList imports;
    AllTextsBetween(rest, "@import url(", ")", Delimiters::Drop, CaseSensitivity::Ignore,
                    Removal::EveryCopy, imports, mode, &context.state.walkStats);
    for (const std::string& written : imports) {
      std::string value =
          CutQuery(ReplaceText(written, "\"", "", kAll, CaseSensitivity::Ignore, mode), mode);
      RecordReference(context, written, value, "", found);
    }
  }
  // Then the imports written as strings, in the style blocks.
  if (FindText(rest, "@import", 1, CaseSensitivity::Ignore, mode) == -1) return found;
  ForEachTag(rest, mode, [&](const MarkupTag& tag) {
    if (tag.Is("style")) StringImportScan(tag.content, {"", "\"", true}, context, found);
  });
  return found;
}

}  // namespace zandrel
