// Everything one run works with, and the page source handed over to the next run.
#pragma once

#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>

#include "run/fetcher.h"
#include "run/grab_job.h"
#include "run/mapping_log.h"
#include "run/run_state.h"
#include "run/status_log.h"

namespace zandrel {

// The page source handed over from the login window (or --source) to the next run.
struct CapturedPage {
  std::mutex mutex;
  std::string capturedSource;  // UTF-8 text as the browser serialised it
  bool useCapturedSource = false;
  // The source is the page's bytes as they are (a file that is not UTF-8 text): no conversion.
  bool sourceIsPageBytes = false;
  // Counts the captures handed over (the hand-over adds one when it sets useCapturedSource). A
  // run clears useCapturedSource only when no capture came after the one it used, so a capture
  // made during a run waits for the next run.
  std::uint64_t generation = 0;
};

// Everything a run works with; the front end owns all of it.
struct RunContext {
  GrabJob& job;
  RunState& state;
  StatusLog& status;
  MappingLog& mapping;
  Fetcher& fetcher;
  // The run's stop, asked for from any thread: nothing more is downloaded, what was saved is
  // rewritten, and the run says "运行已停止！".
  std::stop_token stop = {};
};

}  // namespace zandrel
