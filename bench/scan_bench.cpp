// Times the scanning and the rewriting of the large generated page (about 2 MB, 5,000
// references of every kind, 1,000 of them repeats), step by step, the way one run does them,
// and the two stylesheet scans (imports, then images) of each stylesheet file given:
//   scan_bench [ROUNDS] [--stylesheet FILE]... [--seen-matches PAGE]
// (ROUNDS default 5; every step's median and fastest time are printed, and for each stylesheet
// how many of the block walks went over the text once and how many took the literal loop).
// With --seen-matches, the page scans run once over the page file PAGE and the last line tells
// how much memory SeenMatches holds per byte of match text it recorded.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "paths/address.h"
#include "paths/local_path.h"
#include "pipeline/look_ahead.h"
#include "rewrite/replacement_pass.h"
#include "run/file_io.h"
#include "run/grab_job.h"
#include "run/run_state.h"
#include "scan/scanners.h"
#include "site/big_page.h"
#include "text/block_walk.h"
#include "timing.h"

namespace {

using namespace zandrel;
using bench::Clock;
using bench::Median;
using bench::Milliseconds;
using bench::Step;

// The stylesheet scans of a run on one stylesheet file: imports, then images.
void TimeStylesheet(const std::string& path, int rounds, const GrabJob& job) {
  const auto bytes = ReadWholeFile(path);
  if (!bytes) {
    std::printf("stylesheet %s: cannot be read\n", path.c_str());
    return;
  }
  const std::string text(AsText(*bytes));
  // The address ends in the file's name after its last '/'. With no '/', rfind gives npos, and
  // npos + 1 wraps to 0, so the whole path is used.
  const std::string address = "http://127.0.0.1:8080/big/css/" + path.substr(path.rfind('/') + 1);
  std::vector<double> imports, images, both, lookAhead;
  size_t found = 0;
  WalkStats walks;
  // Each round builds a new RunState. Without it, matches recorded in one round would count as
  // seen in the next and change what the scans return.
  for (int round = 0; round < rounds; ++round) {
    RunState state;
    ScanContext scan{job, state};
    const Clock::time_point start = Clock::now();
    // The import scan is timed first and the image scan after it, on the same state, as in a run.
    // The middle time point splits the two.
    const ResourceList importList = AddressesToFetch(ScanStylesheetImports(text, address, scan));
    const Clock::time_point middle = Clock::now();
    const ResourceList imageList = AddressesToFetch(ScanStylesheetImages(text, address, scan));
    const Clock::time_point end = Clock::now();
    imports.push_back(Milliseconds(middle - start));
    images.push_back(Milliseconds(end - middle));
    both.push_back(Milliseconds(end - start));
    // The address count and the walk counts are overwritten each round, so the printout shows the
    // last round's.
    found = importList.size() + imageList.size();
    walks = state.walkStats;
    // The look-ahead is timed apart from "both scans". It runs on the state the two scans left
    // behind.
    const Clock::time_point lookStart = Clock::now();
    NamedInStylesheet(text, address, job, state);
    lookAhead.push_back(Milliseconds(Clock::now() - lookStart));
  }
  std::printf("stylesheet %s: %zu bytes, %zu addresses\n", path.c_str(), text.size(), found);
  std::printf("  %-24s %9.2f %9.2f\n", "ScanStylesheetImports", Median(imports),
              *std::min_element(imports.begin(), imports.end()));
  std::printf("  %-24s %9.2f %9.2f\n", "ScanStylesheetImages", Median(images),
              *std::min_element(images.begin(), images.end()));
  std::printf("  %-24s %9.2f %9.2f   (walks: %ld in one pass, %ld literal)\n", "both scans",
              Median(both), *std::min_element(both.begin(), both.end()), walks.fast, walks.literal);
  std::printf("  %-24s %9.2f %9.2f   (the look-ahead of a run with --jobs > 1)\n",
              "NamedInStylesheet", Median(lookAhead),
              *std::min_element(lookAhead.begin(), lookAhead.end()));
}

// The page scans of a run over a page file, and what SeenMatches holds afterwards.
void MeasureSeenMatches(const std::string& path, const GrabJob& job) {
  const auto bytes = ReadWholeFile(path);
  if (!bytes) {
    std::printf("page %s: cannot be read\n", path.c_str());
    return;
  }
  RunState state;
  ScanContext scan{job, state};
  ResourceList found;
  const Clock::time_point start = Clock::now();
  // Comments are taken out before scanning, as the first step of the timed page run does. The
  // timing covers this and the scans, but not reading the file.
  const std::string page = TakeBlocks(AsText(*bytes), "<!--", "-->", state.stepping).rest;
  // One state is shared by all five scanners, so SeenMatches builds up across them. The base
  // address scan is not run here.
  for (auto scanner :
       {ScanStylesheets, ScanScripts, ScanImages, ScanPageBackgrounds, ScanFlashMovies})
    for (std::string& address : AddressesToFetch(scanner(page, scan)))
      found.push_back(std::move(address));
  const double ms = Milliseconds(Clock::now() - start);
  const SeenMatches& seen = state.seenMatches;
  // A ratio of 0.0 when nothing was recorded avoids dividing by zero.
  std::printf(
      "SeenMatches after the page scans (%.0f ms, %zu addresses, walks %ld in one pass, %ld "
      "literal): %zu bytes recorded, %zu bytes held, %.1f bytes per byte\n",
      ms, found.size(), state.walkStats.fast, state.walkStats.literal, seen.size(),
      seen.MemoryBytes(), seen.size() ? double(seen.MemoryBytes()) / double(seen.size()) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::vector<std::string> stylesheets;
  std::string seenMatchesPage;
  // A --stylesheet or --seen-matches with no value after it falls through to the round count. atoi
  // then gives 0, so rounds becomes 1.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--stylesheet" && i + 1 < argc)
      stylesheets.push_back(argv[++i]);
    else if (arg == "--seen-matches" && i + 1 < argc)
      seenMatchesPage = argv[++i];
    else
      rounds = std::max(1, std::atoi(argv[i]));
  }
  GrabJob job;
  job.pageAddress = "http://127.0.0.1:8080/big/index.html";
  job.pageSavePath = "index.html";
  job.saveFolder = "";
  job.pageDirectoryAddress = "http://127.0.0.1:8080/big/";
  job.layout = SaveLayout::ByFileType;
  // With --seen-matches, only that one pass runs. The timed steps and any --stylesheet files are
  // skipped.
  if (!seenMatchesPage.empty()) {
    MeasureSeenMatches(seenMatchesPage, job);
    return 0;
  }
  // Only the page text is built; MakeBigPage(false) leaves out the files' bodies.
  const bench::BigPage big = bench::MakeBigPage(false);

  // These indexes must follow the order of the steps listed below, since time() files each
  // measurement by index.
  enum { kComments, kBase, kLinks, kScripts, kImages, kBackgrounds, kFlash, kEntries, kReplace };
  std::vector<Step> steps = {{"comments removed", {}}, {"ScanBaseAddress", {}},
                             {"ScanStylesheets", {}},  {"ScanScripts", {}},
                             {"ScanImages", {}},       {"ScanPageBackgrounds", {}},
                             {"ScanFlashMovies", {}},  {"local references made", {}},
                             {"ApplyReplacements", {}}};
  std::vector<double> totals;
  size_t addresses = 0, rewrittenBytes = 0, seenBytes = 0, seenHeld = 0;

  // Each round starts from a fresh state, so repeats are judged only against references found
  // earlier in the same round.
  for (int round = 0; round < rounds; ++round) {
    RunState state;
    ScanContext scan{job, state};
    ResourceList stylesheets, scripts, images, backgrounds, movies;
    FoundReferences pageReferences;
    // A scan's references: the new ones kept for the page's entries, their addresses returned.
    auto take = [&](FoundReferences found) {
      for (const FoundReference& reference : found)
        if (!reference.seenBefore) pageReferences.push_back(reference);
      return AddressesToFetch(found);
    };
    std::string page;
    std::vector<Replacement> entries;
    std::string rewritten;

    // Runs one step, adds its time to that step's list and stores its count. The count is
    // overwritten each round.
    auto time = [&](int step, const std::function<size_t()>& work) {
      const Clock::time_point start = Clock::now();
      const size_t found = work();
      steps[step].ms.push_back(Milliseconds(Clock::now() - start));
      steps[step].found = found;
    };
    // The round total runs from the comment step to the end of the replacement, so the small
    // overhead between steps is included.
    const Clock::time_point start = Clock::now();
    time(kComments, [&] {
      // The scans work on this copy with comments removed. The replacement pass below rewrites the
      // original big.html instead.
      page = TakeBlocks(big.html, "<!--", "-->", state.stepping).rest;
      return page.size();
    });
    time(kBase, [&] { return ScanBaseAddress(page, state.stepping).size(); });
    time(kLinks, [&] {
      stylesheets = take(ScanStylesheets(page, scan));
      return stylesheets.size();
    });
    time(kScripts, [&] {
      scripts = take(ScanScripts(page, scan));
      return scripts.size();
    });
    time(kImages, [&] {
      images = take(ScanImages(page, scan));
      return images.size();
    });
    time(kBackgrounds, [&] {
      backgrounds = take(ScanPageBackgrounds(page, scan));
      return backgrounds.size();
    });
    time(kFlash, [&] {
      movies = take(ScanFlashMovies(page, scan));
      return movies.size();
    });
    time(kEntries, [&] {
      // Each reference with its local path (no file is saved here, so none is in the ledger).
      for (const FoundReference& reference : pageReferences) {
        // A reference with no written text has nothing in the page to replace, so it gets no
        // entry.
        if (reference.written.empty()) continue;
        entries.push_back(
            {reference.written,
             ToForwardSlashes(LocalPath(reference.address, job, state), state.stepping)});
      }
      return entries.size();
    });
    time(kReplace, [&] {
      rewritten = ApplyReplacements(big.html, entries, state.stepping);
      return rewritten.size();
    });
    totals.push_back(Milliseconds(Clock::now() - start));
    // Like the other totals, these hold the last round's values.
    addresses =
        stylesheets.size() + scripts.size() + images.size() + backgrounds.size() + movies.size();
    rewrittenBytes = rewritten.size();
    seenBytes = state.seenMatches.size();
    seenHeld = state.seenMatches.MemoryBytes();
  }

  // Repeats name files named earlier, so they are subtracted from each kind. For stylesheets: 350
  // links + 100 imports - 50 repeated links = 350. Flash has no repeats, and both its src and
  // value are counted: 100 + 100 = 200.
  const bench::ReferenceCounts& w = big.written;
  const bench::ReferenceCounts& r = big.repeated;
  std::printf("page: %zu bytes, %d references (%d repeats) of every page scanner\n",
              big.html.size(), w.Total(), r.Total());
  std::printf(
      "expected addresses: %d stylesheets, %d scripts, %d images, %d backgrounds, %d Flash\n",
      w.links + w.imports - r.links - r.imports, w.scripts - r.scripts,
      w.imgs + w.images - r.imgs - r.images,
      w.backgrounds + w.styleUrls - r.backgrounds - r.styleUrls, w.flashSrcs + w.flashValues);
  std::printf("%d rounds; milliseconds per step (median, fastest):\n", rounds);
  bench::PrintSteps(steps, totals);
  std::printf("addresses found: %zu; rewritten page: %zu bytes\n", addresses, rewrittenBytes);
  std::printf("SeenMatches: %zu bytes recorded, %zu bytes held (%.1f per byte)\n", seenBytes,
              seenHeld, seenBytes ? double(seenHeld) / double(seenBytes) : 0.0);
  // This uses the file names gathered from the arguments. The ResourceList of the same name inside
  // the round loop is out of scope here.
  for (const std::string& path : stylesheets) TimeStylesheet(path, rounds, job);
  return 0;
}
