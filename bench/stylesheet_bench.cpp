// Times the scanning and the rewriting of real stylesheets, step by step, the way one run treats
// a downloaded stylesheet: its @import rules, its url() images, the local references made for
// them, the replacement pass and the line-end and blank-line steps.
//   stylesheet_bench [--rounds N] FILE...     (default 5 rounds; median and fastest per step)
// Each FILE is taken as the stylesheet http://127.0.0.1:8080/css/NAME of a page one folder up.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "paths/local_path.h"
#include "rewrite/replacement_pass.h"
#include "rewrite/text_steps.h"
#include "run/file_io.h"
#include "run/grab_job.h"
#include "run/run_state.h"
#include "scan/scanners.h"
#include "timing.h"

namespace {

using namespace zandrel;
using bench::Clock;
using bench::Median;
using bench::Milliseconds;
using bench::Step;

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void BenchStylesheet(const std::string& path, const std::string& css, int rounds) {
  GrabJob job;
  job.pageAddress = "http://127.0.0.1:8080/page/index.html";
  job.pageSavePath = "index.html";
  job.saveFolder = "";
  job.pageDirectoryAddress = "http://127.0.0.1:8080/page/";
  job.layout = SaveLayout::ByFileType;
  const std::string address = "http://127.0.0.1:8080/css/" + BaseName(path);

  enum { kImports, kImages, kEntries, kReplace, kLineEnds };
  std::vector<Step> steps = {{"ScanStylesheetImports", {}},
                             {"ScanStylesheetImages", {}},
                             {"local references made", {}},
                             {"ApplyReplacements", {}},
                             {"line ends, blank lines", {}}};
  std::vector<double> totals;
  for (int round = 0; round < rounds; ++round) {
    RunState state;
    ScanContext scan{job, state};
    FoundReferences imports, images;
    std::vector<Replacement> entries;
    std::string rewritten;
    auto time = [&](int step, const std::function<size_t()>& work) {
      const Clock::time_point start = Clock::now();
      const size_t found = work();
      steps[step].ms.push_back(Milliseconds(Clock::now() - start));
      steps[step].found = found;
    };
    const Clock::time_point start = Clock::now();
    time(kImports, [&] {
      imports = NewReferences(ScanStylesheetImports(css, address, scan));
      return imports.size();
    });
    time(kImages, [&] {
      images = NewReferences(ScanStylesheetImages(css, address, scan));
      return images.size();
    });
    time(kEntries, [&] {
      // As the stylesheet rewriting makes them, for a stylesheet saved in a sub-folder.
      auto add = [&](const FoundReferences& references) {
        for (const FoundReference& reference : references) {
          if (reference.written.find('*') != std::string::npos) continue;
          entries.push_back(
              {reference.written,
               "../" + ToForwardSlashes(LocalPath(reference.address, job, state), state.stepping)});
        }
      };
      add(images);
      add(imports);
      return entries.size();
    });
    time(kReplace, [&] {
      rewritten = ApplyReplacements(css, entries, state.stepping);
      return rewritten.size();
    });
    time(kLineEnds, [&] {
      rewritten = CollapseBlankLines(NormalizeLineEnds(rewritten));
      return rewritten.size();
    });
    totals.push_back(Milliseconds(Clock::now() - start));
  }

  std::printf("%s: %zu bytes, %d rounds; milliseconds per step (median, fastest):\n",
              BaseName(path).c_str(), css.size(), rounds);
  bench::PrintSteps(steps, totals);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::vector<const char*> files;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--rounds") == 0 && k + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++k]));
    } else {
      files.push_back(argv[k]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: stylesheet_bench [--rounds N] FILE...\n");
    return 2;
  }
  for (const char* file : files) {
    const auto css = ReadWholeFile(file);
    if (!css) {
      std::fprintf(stderr, "stylesheet_bench: cannot read %s\n", file);
      return 1;
    }
    BenchStylesheet(file, *css, rounds);
  }
  return 0;
}
