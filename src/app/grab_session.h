// What the runner holds to run grabs: the run state and the two logs of its runs, and the one
// call that runs a grab and never throws.
#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "app/job_operations.h"
#include "app/page_renderer.h"
#include "run/run_context.h"

namespace zandrel {

class GrabSession {
 public:
  // Every piece of status text goes to the sink as well (the status box, standard output).
  explicit GrabSession(StatusLog::Sink sink = {}, StatusLog::Keep keep = StatusLog::Keep::Text)
      : status_(std::move(sink), keep) {}

  // Runs one grab of the prepared job (see StartGrab). True when the page was saved. An error
  // that escapes the run is reported as a status line and the run still ends with "运行完成！".
  bool Run(GrabJob& job, Fetcher& fetcher, CapturedPage& handOver, std::stop_token stop,
           const RenderPlan& render = {});

  // A line of the front end's own ("#" + text + CR LF).
  void AppendStatusLine(std::string_view text) { status_.AppendLine(text); }

  // All status text of the session's runs, and the mapping records of its last run.
  const std::string& StatusText() const { return status_.Text(); }
  std::string MappingText() const { return mapping_.Text(); }

  // The files of the current or last run, the page included: saved, and failed (each address once).
  size_t FilesSaved() const { return state_.FilesSaved(); }
  size_t FilesFailed() const { return state_.FilesFailed(); }

 private:
  RunState state_;
  StatusLog status_;
  MappingLog mapping_;
};

}  // namespace zandrel
