// The state that scanners, the pipeline and rewriting share during one run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "run/fetch_error.h"
#include "run/seen_matches.h"
#include "text/text.h"
#include "text/walk_stats.h"

namespace zandrel {

using ResourceList = std::vector<std::string>;

// What became of an address the run requested.
struct DownloadRecord {
  bool ok = false;
  std::string diskPath;     // where its bytes were saved
  FetchError error;         // why it failed
  std::uint64_t size = 0;   // the saved bytes, to tell that the file still holds them
  std::uint64_t check = 0;  // and the file's inode and time of writing
};

struct RunState {
  // How the run's texts are stepped: GBK when the saved page declares gb2312/gbk.
  Stepping stepping = Stepping::Byte;
  SeenMatches seenMatches;
  ResourceList pageRawRefs;
  ResourceList scriptRawRefs;
  ResourceList stylesheetImageRawRefs;
  ResourceList stylesheetImageAddresses;
  ResourceList importRawRefs;
  ResourceList importAddresses;
  ResourceList scriptFiles;
  std::string baseAddress;
  // Folder names created by the by-page-path layout, each followed by CR LF.
  std::string createdDirectories;
  // Addresses whose every download in the run failed: their references are not rewritten, so
  // the copy keeps pointing at the original instead of at a file that does not exist.
  std::unordered_set<std::string> failedDownloads;
  std::unordered_set<std::string> savedDownloads;
  // The local names given to saved files: each address (its dot segments resolved, without its
  // fragment) with its name, and each given name with the address it belongs to. A name, once
  // given, is never given to another address in the run.
  std::unordered_map<std::string, std::string> givenNames;
  std::unordered_map<std::string, std::string> nameOwners;
  // How the page itself went: set once it is saved or has failed.
  enum class PageOutcome { Pending, Saved, Failed };
  PageOutcome pageOutcome = PageOutcome::Pending;
  // What the run has saved so far, the page included, against the job's limits.
  std::uint64_t filesWritten = 0;
  std::uint64_t bytesWritten = 0;
  // Every address requested in the run, by its request address (RequestAddressOf): a second
  // download of it reuses the saved file, or fails again for the same reason, without a request.
  std::unordered_map<std::string, DownloadRecord> downloads;
  // How the scans' text walks went: in one pass, or with the literal loop.
  WalkStats walkStats;

  // Empties everything at the start of a run.
  void Reset(Stepping mode = Stepping::Byte);

  // The run's tally so far, the page included: files saved, and addresses none of whose
  // downloads succeeded.
  size_t FilesSaved() const;
  size_t FilesFailed() const;
};

}  // namespace zandrel
