// One run of the core over a table of answers, for tests of the pipeline's parts: a temporary
// folder to save into, the run's job, state and logs, and its context over the table fetcher.
#pragma once

#include <string>

#include "run/grab_job.h"
#include "run/mapping_log.h"
#include "run/run_context.h"
#include "run/run_state.h"
#include "run/status_log.h"
#include "support/table_fetcher.h"
#include "support/temp_dir.h"

namespace zandrel::testing {

struct TableRun {
  // A saved file's bytes, by its path in the temporary folder.
  std::string Saved(const std::string& relative) const {
    return ReadFileBytes(dir.path() / relative);
  }

  TempDir dir;
  GrabJob job;
  RunState state;
  StatusLog status;
  MappingLog mapping;
  TableFetcher fetcher;
  RunContext run{job, state, status, mapping, fetcher};
};

}  // namespace zandrel::testing
