// One run of a grab, from the settings a front end gives to the run's end, by the same rules
// whichever front end starts it. The runner prepares the job (where the copy and the mapping log
// go, which folders a run may make and which it leaves), owns the run state, the two logs, the
// run's HTTP client, stop request and worker thread, and reports to a sink. The window and the
// command line are adapters over it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "app/job_operations.h"
#include "app/page_renderer.h"
#include "app/run_folders.h"
#include "app/run_settings.h"
#include "run/captured_page.h"
#include "run/file_error.h"
#include "run/result.h"
#include "run/run_context.h"

namespace zandrel {

// The files of a run, the page included: saved, and failed (each address once).
struct RunTally {
  size_t saved = 0;
  size_t failed = 0;
};

struct RunOutcome {
  bool pageSaved = false;  // false when the page could not be fetched or written
  bool stopped = false;    // the stop request came during the run
  RunTally files;
  std::chrono::duration<double> took{};
};

// Where a run reports. Both are called on the thread the run goes on.
struct RunSink {
  // Each piece of status text as the run appends it, and the tally after it.
  std::function<void(std::string_view piece, const RunTally& tally)> status;
  // Once, after the run's last piece and after its empty folders are gone.
  std::function<void(const RunOutcome& outcome)> finished;
  // Whether the runner keeps all status text of its runs as well (StatusText()). A front end
  // that shows each piece as it comes needs no copy: a run of 500,000 files appends 45 MB.
  bool keepStatusText = true;
};

// Makes the HTTP client of one run. The front end knows the network layer, the core does not.
// The client is given the run's stop: a stop ends its transfers at once (also one asked for
// before the client was made).
using FetcherFactory =
    std::function<std::unique_ptr<Fetcher>(const FetchSettings& settings, std::stop_token stop)>;

// Why a run was not prepared.
struct Refusal {
  enum class Kind {
    EmptyAddress,      // "" or the bare "http://" (kEmptyAddressMessage)
    UnreadableSource,  // the settings' source file cannot be read (source: why)
  };
  Kind kind = Kind::EmptyAddress;
  FileError source;
};

class GrabRunner {
 public:
  GrabRunner(FetcherFactory makeFetcher, RunSink sink);
  // Stops a run in progress and waits for it.
  ~GrabRunner();
  GrabRunner(const GrabRunner&) = delete;
  GrabRunner& operator=(const GrabRunner&) = delete;

  // The checks and preparation of the next run; no run may be in progress. The address is
  // trimmed (Job() shows it, also when it is refused), the run gets a stop of its own, the mapping
  // log goes to the settings' folder or beside the page, and the folders the run may make are
  // noted. A source file is read here and handed over to the run.
  Result<void, Refusal> Prepare(const RunSettings& settings);

  // The prepared run on this thread; its outcome also goes to the sink. A run whose HTTP client
  // cannot be made is a run whose page failed: a status line says why, then "运行完成！".
  RunOutcome Run();
  // The prepared run on a worker thread; its outcome goes to the sink on that thread. A run whose
  // HTTP client or thread cannot be made ends as Run's does, its outcome going to the sink on
  // this thread before Start returns.
  void Start();
  // Any thread, any time: the run in progress fetches nothing more, rewrites what it saved and
  // ends with "运行已停止！" before "运行完成！".
  void Stop();
  // Waits for the worker thread of the last Start to end.
  void Wait();
  // From Start until Wait has seen the worker end, and during Run.
  bool Running() const { return running_.load(); }

  // The browser that loads the page first when the settings ask for it (not owned; it must
  // outlive the runs). Without one, a run in render mode says the browser could not start.
  void SetRenderer(PageRenderer* renderer) { renderer_ = renderer; }

  // The stop of the prepared (or current) run.
  std::stop_token StopToken() const;

  // The prepared job (its address trimmed, its save folder derived).
  const GrabJob& Job() const { return job_; }
  // Whether the mapping log is written; read late in the run, so a change during a run counts.
  void SetWriteMappingLog(bool write) { job_.writeMappingLog.store(write); }
  // The page source handed over to the next run (the login window offers it).
  CapturedPage& HandOver() { return handOver_; }

  // A line of the front end's own in the status text ("#" + text + CR LF), through the sink.
  void AppendStatusLine(std::string_view text) { status_.AppendLine(text); }
  // All status text of the runner's runs; empty when the sink says not to keep it.
  const std::string& StatusText() const { return status_.Text(); }
  // The mapping records of the last run, made from the log on each call.
  std::string MappingText() const { return mapping_.Text(); }
  // The current or last run's files; on the run's thread while it goes.
  RunTally Tally() const { return {state_.FilesSaved(), state_.FilesFailed()}; }

 private:
  // Makes the run's HTTP client; the reason when it cannot be made.
  Result<void, std::string> MakeFetcher();
  // The run itself, on whichever thread runs it; the fetcher is made.
  RunOutcome Execute();
  // RunGrab over the runner's state and logs; an error that escapes it is a status line and the
  // run still ends with "运行完成！". True when the page was saved.
  bool RunGrabReported(const RenderPlan& render);
  // The end of a run that could not start: the reason and "运行完成！", and a failed page.
  RunOutcome NotStarted(std::string_view reason);

  FetcherFactory makeFetcher_;
  RunSink sink_;
  GrabJob job_;
  FetchSettings fetch_;
  RenderPlan render_;
  PageRenderer* renderer_ = nullptr;
  NoBrowser missingBrowser_;
  RunFolders folders_;
  CapturedPage handOver_;
  RunState state_;
  StatusLog status_;
  MappingLog mapping_;
  std::unique_ptr<Fetcher> fetcher_;
  // Made anew for each run; Stop may come from any thread.
  mutable std::mutex stopMutex_;
  std::stop_source stop_;
  std::thread worker_;
  std::atomic<bool> running_{false};
};

}  // namespace zandrel
