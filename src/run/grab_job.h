// The settings of a grab: what to fetch, where to save it, and in which layout.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "run/run_limits.h"

namespace zandrel {

enum class SaveLayout { ByPagePath, ByFileType };

struct GrabJob {
  std::string pageAddress;
  std::string pageSavePath;
  SaveLayout layout = SaveLayout::ByFileType;
  // Read late in the run, after the pipeline, so a change during a run counts for that run.
  std::atomic<bool> writeMappingLog{false};
  // The folder "对应日志.txt" is written to (ends in "/", or "" for the current folder).
  std::string mappingLogFolder;
  // What one run may save, the page included. A file beyond either limit is a failure line; the
  // run goes on and rewrites what it has.
  std::uint64_t maxFiles = kDefaultMaxFiles;
  std::uint64_t maxBytes = kDefaultMaxBytes;
  // Derived by StartGrab / UpdateSaveFolder.
  std::string saveFolder;            // page save path up to and including its last "/"
  std::string pageDirectoryAddress;  // the page's folder address, ending in "/"
};

}  // namespace zandrel
