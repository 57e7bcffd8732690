// Everything one run works with.
#pragma once

#include <stop_token>
#include <string>

#include "run/fetcher.h"
#include "run/grab_job.h"
#include "run/mapping_log.h"
#include "run/run_state.h"
#include "run/status_log.h"

namespace zandrel {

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
