// The scanners that pull references out of the page, its scripts and its stylesheets. Each returns
// the references it found, in order: as written and resolved. A reference whose match text was
// found before in the run is returned seenBefore: it is not asked for again.
#pragma once

#include <string>
#include <string_view>

#include "scan/scan_context.h"

namespace zandrel {

// The href= of the page's first "<base " tag as written, or "".
std::string ScanBaseAddress(std::string_view pageText, Stepping mode);

// <link ...> tags that mention ".css", then "@import url(" statements of the text.
FoundReferences ScanStylesheets(std::string_view text, ScanContext& context);
// src= of <script ...> tags.
FoundReferences ScanScripts(std::string_view pageText, ScanContext& context);
// src= of <img ...> then <image ...> tags.
FoundReferences ScanImages(std::string_view pageText, ScanContext& context);
// The same over a script text, then the quoted strings of the script that name an image.
FoundReferences ScanScriptImages(std::string_view scriptText, ScanContext& context);
// src= and value= of the tags around each ".swf". A value= movie is returned with nothing written:
// the page keeps that text as it is.
FoundReferences ScanFlashMovies(std::string_view pageText, ScanContext& context);
// Everything else a browser loads from the markup, pass after pass: href= of icon and preload
// <link> tags; src= of <source>, <track>, <audio>, <video> and <input>; poster= of <video>; data=
// of <object>; srcset= candidates of <img> and <source>; data-src= and data-srcset= candidates of
// any tag; url() in style= attributes; quoted image paths in the page's scripts. The quoted paths
// are guesses: ScanOtherResourcesWithScriptNames also gives where the names of each <script> block
// begin in the list (they are its last ones).
FoundReferences ScanOtherResources(std::string_view pageText, ScanContext& context);
FoundReferences ScanOtherResourcesWithScriptNames(std::string_view pageText, ScanContext& context,
                                                  std::vector<size_t>& scriptNames);
// url() in the page's style blocks, then background= attributes of its tags.
FoundReferences ScanPageBackgrounds(std::string_view pageText, ScanContext& context);
// url() of the @import rules of a stylesheet, resolved against its folder.
FoundReferences ScanStylesheetImports(std::string_view stylesheetText,
                                      std::string_view stylesheetAddress, ScanContext& context);
// url() in the blocks of a stylesheet, resolved against its folder.
FoundReferences ScanStylesheetImages(std::string_view stylesheetText,
                                     std::string_view stylesheetAddress, ScanContext& context);

}  // namespace zandrel
