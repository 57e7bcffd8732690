// Where a page of a copy is saved beside the start page: a frame's document, or a page the start
// page links to.
#pragma once

#include <string>
#include <string_view>

#include "run/run_state.h"

namespace zandrel {

// The name a page of the address proposes, under the save folder: its path from the start page's
// folder (above that folder: from the copy's root), `index.html` for a folder address, and a name
// that a browser opens as a page: ".html" after a name that does not end in .html or .htm
// ("list.php?id=2" -> "list.php.html", "admin/tables" -> "admin/tables.html").
std::string ProposedPagePath(std::string_view address, std::string_view startDirectoryAddress,
                             Stepping mode);

// As ProposedPagePath, the run's names asked: the name the address has, else the proposed one, or
// it numbered when another address has it ("list.php-2.html" for another query).
std::string PagePath(std::string_view address, std::string_view startDirectoryAddress,
                     const RunState& state);

// The folder of a document's address, as a browser resolves its references: the address up to and
// including the last "/" of its path ("http://h/admin/tables?x=1" -> "http://h/admin/";
// "http://h" -> "http://h/").
std::string DocumentFolderOf(std::string_view address);

// Whether two addresses are on the same scheme, host and port (compared as requests go out).
bool SameSite(std::string_view a, std::string_view b);

}  // namespace zandrel
