// Saving a page of the copy other than the start page (a frame's document, a linked page): fetched
// as a page, saved as a file of the run under the name of a page, and known as a page of the copy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run/run_context.h"

namespace zandrel {

// Whether a Content-Type says HTML: text/html or application/xhtml+xml, parameters aside. A
// response without one counts as HTML (a browser looks at the bytes; the run only asks pages).
bool IsPageType(std::string_view contentType);

// The start page's folder address of the job's copy: its pages are saved at their paths from it.
const std::string& CopyDirectoryOf(const GrabJob& job);

// Saves bytes that came for the address as the run's file `name` under SaveFolder, within the
// run's limits, and records them: in the ledger (the name is the address's), in the mapping log,
// and, for a page, in the pages of the copy. nullopt when saved, else why not (the ledger then
// knows the address failed). Posts no line.
std::optional<FetchError> SaveFetchedFile(RunContext& run, const std::string& address,
                                          const std::string& name, const std::string& bytes,
                                          bool isPage);

}  // namespace zandrel
