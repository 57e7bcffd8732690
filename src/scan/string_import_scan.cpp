/*
 * Finds each "@import" followed by optional spaces and a quoted string. The trimmed string is
 * recorded, optionally with its query cut off, and resolved against params.folder. Its match text
 * is params.matchPrefix + value + a double quote.
 */
#include "scan/string_import_scan.h"

#include "text/markup.h"

namespace zandrel {

void StringImportScan(std::string_view text, const StringImportParams& params, ScanContext& context,
                      FoundReferences& found) {
  constexpr size_t npos = std::string_view::npos;
  constexpr std::string_view kImport = "@import";
  const Stepping mode = context.mode();
  for (size_t at = FindFrom(text, kImport, 0, true, mode); at != npos;
       at = FindFrom(text, kImport, at + kImport.size(), true, mode)) {
    size_t open = at + kImport.size();
    while (open < text.size() && IsTagSpace(static_cast<unsigned char>(text[open]))) ++open;
    // An unquoted form, such as @import url(...), is skipped here.
    if (open >= text.size() || (text[open] != '"' && text[open] != '\'')) continue;
    const char quote[] = {text[open], '\0'};
    const size_t close = FindFrom(text, quote, open + 1, false, mode);
    // An opening quote that is never closed ends the whole scan, instead of moving on to the next
    // import.
    if (close == npos) return;
    const std::string_view written = text.substr(open + 1, close - open - 1);
    // A string does not run over a line end: that is no import.
    if (written.find_first_of("\r\n\f") != npos) continue;
    const std::string value(TrimTagSpaces(written));
    const std::string match = std::string(params.matchPrefix) + value + "\"";
    RecordReference(context, match, params.cutQuery ? CutQuery(value, mode) : value, params.folder,
                    found);
  }
}

}  // namespace zandrel
