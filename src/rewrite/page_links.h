// Links to other pages point at the web. The copy holds one page: a link from it to another page
// of the site (or a form, or a frame) is given its absolute address, so it still leads there from
// the local copy. A link to the grabbed page itself leads to the saved page.
#pragma once

#include <string>
#include <string_view>

#include "run/grab_job.h"
#include "run/run_state.h"

namespace zandrel {

// The page text with the href= of every <a and <area tag, the action= of every <form tag, the
// src= of every <iframe and <frame tag, and the href= of every <link tag with a rel that is neither
// a stylesheet nor one of the resources the scans download, made absolute: against the base address
// when there is one, else against the page, with "." and ".." segments resolved. Empty values,
// "#..." and values with a scheme stay as written; a link to the page itself becomes the saved
// page's file name with the link's fragment.
std::string PointLinksAtTheWeb(std::string_view pageText, const GrabJob& job,
                               const RunState& state);

}  // namespace zandrel
