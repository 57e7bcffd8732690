// Every scanner of the page, its scripts and its stylesheets on arbitrary bytes, in both
// steppings, the way a run calls them: one run state shared by all of them. Each scan works on a
// shrinking copy of its text and must end whatever the input (a loop that does not shows as a
// libFuzzer timeout).
//
// Input: the text, as a page, a script and a stylesheet at once.
// Also: reshaping tags for the tag scans changes nothing but tag spaces.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "scan/scanners.h"
#include "scan/tag_spacing.h"
#include "text/markup.h"

namespace {

std::string WithoutTagSpaces(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!zandrel::IsTagSpace(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

}  // namespace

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

    // Reshaping tags only turns tag spaces into spaces or takes them out, and a reshaped text
    // keeps its shape.
    const std::string shaped = TagsAsScanned(text, "", mode);
    fuzz::Require(WithoutTagSpaces(shaped) == WithoutTagSpaces(text), "tags keep their bytes");
    fuzz::Require(TagsAsScanned(shaped, "", mode) == shaped, "a reshaped text keeps its shape");

    // Every reference is fetchable as written and has an address. Only a Flash movie named by
    // value= has nothing written (the page keeps that text), and it is never one seen before.
    auto check = [](const FoundReferences& found, bool movies) {
      for (const FoundReference& reference : found) {
        fuzz::Require(!reference.address.empty(), "an address");
        if (movies && reference.written.empty()) {
          fuzz::Require(!reference.seenBefore, "a value= movie is new");
          continue;
        }
        fuzz::Require(IsFetchableReference(reference.written), "fetchable as written");
      }
    };
    for (auto scanner : {ScanStylesheets, ScanScripts, ScanImages, ScanPageBackgrounds,
                         ScanOtherResources, ScanScriptImages})
      check(scanner(text, scan), false);
    check(ScanFlashMovies(text, scan), true);
    check(ScanStylesheetImports(text, "http://h.com/css/a.css", scan), false);
    check(ScanStylesheetImages(text, "http://h.com/css/a.css", scan), false);
  }
  return 0;
}
