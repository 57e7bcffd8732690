// The state that scanners, the pipeline and rewriting share during one run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "run/download_ledger.h"
#include "run/seen_matches.h"
#include "text/text.h"
#include "text/walk_stats.h"

namespace zandrel {

using ResourceList = std::vector<std::string>;

struct RunState {
  // How the run's texts are stepped: GBK when the saved page declares gb2312/gbk.
  Stepping stepping = Stepping::Byte;
  // The match texts the run's scans recorded; the pipeline lets them go when the scans are over.
  SeenMatches seenMatches;
  std::string baseAddress;
  // Every http(s) address the browser requested when it loaded the page first (render mode), in
  // order; the pipeline downloads those no scan asked for.
  ResourceList browserAddresses;
  // Those of them the browser saw fail: they are not requested again.
  ResourceList browserFailed;
  // What became of every file the run asked for, and the names given to the saved ones.
  DownloadLedger ledger;
  // The pages of the copy, by request address, with their names under the save folder: the start
  // page, the frames' documents and the linked pages saved so far. Links to them lead there.
  std::unordered_map<RequestAddress, std::string> pageNames;
  // The saved stylesheets and scripts rewritten so far, by file: each is rewritten once, for the
  // first page of the copy that uses it. Two sets: the scripts may be rewritten on a thread of
  // their own beside the stylesheets.
  std::unordered_set<std::string> rewrittenStylesheets;
  std::unordered_set<std::string> rewrittenScripts;
  // How the page itself went: set once it is saved or has failed.
  enum class PageOutcome { Pending, Saved, Failed };
  PageOutcome pageOutcome = PageOutcome::Pending;
  // What the run has saved so far, the page included, against the job's limits.
  std::uint64_t filesWritten = 0;
  std::uint64_t bytesWritten = 0;
  // How the scans' text walks went: in one pass, or with the literal loop.
  WalkStats walkStats;

  // Empties everything at the start of a run.
  void Reset(Stepping mode = Stepping::Byte);
  // The start of another page of the same run (a frame's, a linked one): what the scans of a page
  // keep is emptied; the ledger, the pages saved and the limits' counts go on.
  void StartPage(Stepping mode);

  // The run's tally so far, the page included: files saved and files failed, each request
  // address once.
  size_t FilesSaved() const;
  size_t FilesFailed() const;
};

}  // namespace zandrel
