// The scanners that pull references out of the page, its scripts and its stylesheets. Each
// appends absolute addresses to the list it is given and records every reference, as written,
// in the run's raw lists; a match text already seen in the run is skipped.
#pragma once

#include <string>
#include <string_view>

#include "scan/scan_context.h"

namespace zandrel {

// The href= of the page's first "<base " tag as written, or "".
std::string ScanBaseAddress(std::string_view pageText, Stepping mode);

// <link ...> tags that mention ".css", then "@import url(" statements of the text.
void ScanStylesheets(std::string_view text, ResourceList& out, ScanContext& context);
// src= of <script ...> tags.
void ScanScripts(std::string_view pageText, ResourceList& out, ScanContext& context);
// src= of <img ...> then <image ...> tags; raw references go to the page's list.
void ScanImages(std::string_view pageText, ResourceList& out, ScanContext& context);
// The same over a script text, then the quoted strings of the script that name an image; raw
// references go to the scripts' list.
void ScanScriptImages(std::string_view scriptText, ResourceList& out, ScanContext& context);
// src= and value= of the tags around each ".swf".
void ScanFlashMovies(std::string_view pageText, ResourceList& out, ScanContext& context);
// Everything else a browser loads from the markup, pass after pass: href= of icon and preload
// <link> tags; src= of <source>, <track>, <audio>, <video> and <input>; poster= of <video>; data=
// of <object>; srcset= candidates of <img> and <source>; data-src= and data-srcset= candidates of
// any tag; url() in style= attributes; quoted image paths in the page's scripts.
void ScanOtherResources(std::string_view pageText, ResourceList& out, ScanContext& context);
// url() in the page's style blocks, then background= attributes of its tags.
void ScanPageBackgrounds(std::string_view pageText, ResourceList& out, ScanContext& context);
// url() of the @import rules of a stylesheet, resolved against its folder.
void ScanStylesheetImports(std::string_view stylesheetText, std::string_view stylesheetAddress,
                           ResourceList& out, ScanContext& context);
// url() in the blocks of a stylesheet, resolved against its folder.
void ScanStylesheetImages(std::string_view stylesheetText, std::string_view stylesheetAddress,
                          ResourceList& out, ScanContext& context);

}  // namespace zandrel
