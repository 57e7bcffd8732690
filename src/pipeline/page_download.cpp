/*
 * Tells pages from other responses by Content-Type, picks the folder address that a copy's pages
 * are placed from, and saves fetched bytes within the job's file and byte limits. SaveFetchedFile
 * checks both limits before writing and records every attempt, failed or not. Only a successful
 * save advances the counters, names the page and adds a mapping entry.
 */
#include "pipeline/page_download.h"

#include <algorithm>

#include "paths/local_path.h"
#include "paths/request_address_of.h"
#include "pipeline/downloader.h"
#include "run/file_io.h"
#include "run/run_limits.h"
#include "text/ascii.h"

namespace zandrel {

bool IsPageType(std::string_view contentType) {
  // Drops parameters after ';' and lowercases, so "Text/HTML; charset=utf-8" becomes "text/html".
  const std::string type = AsciiLower(contentType.substr(0, contentType.find(';')));
  const size_t first = type.find_first_not_of(" \t");
  // A missing or blank type counts as a page.
  if (first == std::string::npos) return true;
  const size_t last = type.find_last_not_of(" \t");
  const std::string_view bare = std::string_view(type).substr(first, last - first + 1);
  return bare == "text/html" || bare == "application/xhtml+xml";
}

const std::string& CopyDirectoryOf(const GrabJob& job) {
  // An empty copy directory marks the start page's own job.
  return job.copyDirectoryAddress.empty() ? job.pageDirectoryAddress : job.copyDirectoryAddress;
}

std::optional<FetchError> SaveFetchedFile(RunContext& run, const std::string& address,
                                          const std::string& name, const std::string& bytes,
                                          bool isPage) {
  const GrabJob& job = run.job;
  RunState& state = run.state;
  std::optional<FetchError> failure;
  const std::string diskPath = DiskPath(job, state, name);
  if (state.filesWritten >= job.maxFiles) {
    failure = FetchError{FetchError::Kind::OverRunLimit, 0, FileLimitReason(job.maxFiles)};
  } else if (bytes.size() > job.maxBytes - std::min(state.bytesWritten, job.maxBytes)) {
    failure = FetchError{FetchError::Kind::OverRunLimit, 0, ByteLimitReason(job.maxBytes)};
  } else {
    MakeHoldingFolder(job, state, name);
    auto written = WriteWholeFile(diskPath, bytes, job.saveFolder);
    if (!written) failure = WriteFailure(std::move(written.error()));
  }
  // Recorded before the early return so that a refused or failed file is known to the ledger too.
  RecordDownload(state, address, name, diskPath, failure);
  if (failure) return failure;
  ++state.filesWritten;
  state.bytesWritten += bytes.size();
  if (isPage) state.pageNames[RequestAddressOf(address)] = name;
  run.mapping.AddMapping(ForDisplay(state, address), diskPath);
  return std::nullopt;
}

}  // namespace zandrel
