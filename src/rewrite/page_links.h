// Links to other pages point at the web, except links to the pages of the copy. A link from a page
// to another page of the site (or a form, or a frame) is given its absolute address, so it still
// leads there from the local copy. A link or frame to a page the copy holds (the page itself, a
// frame's document, a linked page copied with it) leads to that page's file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/grab_job.h"
#include "run/run_state.h"

namespace zandrel {

// The page text with the href= of every <a and <area tag, the action= of every <form tag, the
// src= of every <iframe and <frame tag, and the href= of every <link tag with a rel that is neither
// a stylesheet nor one of the resources the scans download, made absolute: against the base address
// when there is one, else against the page, with "." and ".." segments resolved. Empty values,
// "#..." and values with a scheme stay as written; a link to the page itself becomes the saved
// page's file name with the link's fragment. The href= of <a and <area and the src= of <iframe and
// <frame that lead to a page of state.pageNames become the path of its file from the page's own
// file (the page save path under SaveFolder), with the link's fragment.
std::string PointLinksAtTheWeb(std::string page, const GrabJob& job, const RunState& state);

// The pages a page leads to, as absolute addresses in document order (resolved as
// PointLinksAtTheWeb resolves them, fragments kept): the href= of its <a and <area tags, and the
// src= of its <iframe and <frame tags. Values that are empty, start with "#" or have a scheme
// other than http and https are left out.
struct PageLinks {
  std::vector<std::string> links;
  std::vector<std::string> frames;
};
PageLinks LinksOfPage(std::string_view pageText, const GrabJob& job, const RunState& state);

}  // namespace zandrel
