// Every scanner of the page, its scripts and its stylesheets on arbitrary bytes, in both
// steppings, the way a run calls them: one run state shared by all of them. Each scan works on a
// shrinking copy of its text and must end whatever the input (a loop that does not shows as a
// libFuzzer timeout).
//
// Input: the text, as a page, a script and a stylesheet at once.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "scan/scanners.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zandrel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  GrabJob job;
  job.pageAddress = "http://h.com/d/p.html";
  job.pageDirectoryAddress = "http://h.com/d/";
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk}) {
    RunState state;
    state.Reset(mode);
    ScanContext scan{job, state};
    state.baseAddress = ScanBaseAddress(text, mode);

    ResourceList stylesheets, scripts, images, backgrounds, movies, scriptImages, imports,
        stylesheetImages;
    ScanStylesheets(text, stylesheets, scan);
    ScanScripts(text, scripts, scan);
    ScanImages(text, images, scan);
    ScanPageBackgrounds(text, backgrounds, scan);
    ScanFlashMovies(text, movies, scan);
    ScanScriptImages(text, scriptImages, scan);
    ScanStylesheetImports(text, "http://h.com/css/a.css", imports, scan);
    ScanStylesheetImages(text, "http://h.com/css/a.css", stylesheetImages, scan);

    // Every reference is recorded as written and as an address, pair by pair.
    // A Flash movie named by value= alone has no raw reference.
    const size_t named = stylesheets.size() + scripts.size() + images.size() + backgrounds.size();
    fuzz::Require(
        state.pageRawRefs.size() >= named && state.pageRawRefs.size() <= named + movies.size(),
        "page references");
    fuzz::Require(state.importRawRefs.size() == state.importAddresses.size() &&
                      state.importAddresses.size() == imports.size(),
                  "import pairs");
    fuzz::Require(state.stylesheetImageRawRefs.size() == state.stylesheetImageAddresses.size() &&
                      state.stylesheetImageAddresses.size() == stylesheetImages.size(),
                  "stylesheet image pairs");
    fuzz::Require(state.scriptRawRefs.size() == scriptImages.size(), "script images");
  }
  return 0;
}
