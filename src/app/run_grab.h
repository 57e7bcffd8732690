// One grab run, from the reset of the run state to "运行完成！".
#pragma once

#include <mutex>
#include <string>

#include "app/fetcher.h"
#include "app/grab_job.h"
#include "app/mapping_log.h"
#include "app/status_log.h"
#include "pipeline/run_state.h"

namespace zandrel {

// The page source handed over from the login window (or --source) to the next run.
struct CapturedPage {
  std::mutex mutex;
  std::string capturedSource;  // UTF-8 text as the browser serialised it
  bool useCapturedSource = false;
  // The source is the page's bytes as they are (a file that is not UTF-8 text): no conversion.
  bool sourceIsPageBytes = false;
};

// Everything a run works with; the front end owns all of it.
struct RunContext {
  GrabJob& job;
  RunState& state;
  StatusLog& status;
  MappingLog& mapping;
  Fetcher& fetcher;
};

// Runs one grab. Returns true when the page was saved, false when it could not be fetched or
// written (the status lines say why; the run still ends with "运行完成！").
bool RunGrab(RunContext& run, CapturedPage& handOver);

}  // namespace zandrel
