/*
 * Runs one grab, either on the caller's thread (Run) or on a worker thread (Start), after Prepare
 * has copied the settings into the job, the render plan and the source hand-over. Stop may come
 * from any thread at any time. stopMutex_ guards the stop source because Prepare replaces it for
 * each run. Every way a run can end resets the fetcher, removes empty folders and reports a
 * RunOutcome to sink_.finished. Status text goes through status_, which passes each piece to
 * sink_.status together with the current Tally.
 */
#include "app/grab_runner.h"

#include <exception>

#include "app/job_operations.h"
#include "app/render_wire.h"
#include "app/run_grab.h"
#include "encoding/convert.h"
#include "run/cookie.h"
#include "run/file_io.h"

namespace zandrel {
namespace {

// The folder of a path, ending in "/"; "" for a path without one (the current folder).
std::string FolderOf(const std::string& path) {
  // Example: "out/p.html" gives "out/", while "p.html" gives "".
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

GrabRunner::GrabRunner(FetcherFactory makeFetcher, RunSink sink)
    : makeFetcher_(std::move(makeFetcher)),
      sink_(std::move(sink)),
      status_(
          [this](std::string_view piece) {
            // sink_.status is checked for each piece, so a sink without a status callback simply
            // drops status text.
            if (sink_.status) sink_.status(piece, Tally());
          },
          sink_.keepStatusText ? StatusLog::Keep::Text : StatusLog::Keep::Nothing) {}

// Stopping and then joining keeps the worker, which captures this, from outliving the runner.
GrabRunner::~GrabRunner() {
  Stop();
  Wait();
}

Result<void, Refusal> GrabRunner::Prepare(const RunSettings& settings) {
  job_.pageAddress = settings.address;
  job_.pageSavePath = settings.pageSavePath;
  job_.layout = settings.layout;
  job_.writeMappingLog.store(settings.writeMappingLog);
  // Example: an empty log folder with save path "out/p.html" gives "out/", and "logs" gives
  // "logs/".
  job_.mappingLogFolder = settings.mappingLogFolder.empty() ? FolderOf(settings.pageSavePath)
                                                            : WithSlash(settings.mappingLogFolder);
  job_.maxFiles = settings.maxFiles;
  job_.maxBytes = settings.maxBytes;
  {
    // A fresh stop for each run: a stop asked for before this point belongs to an earlier run.
    std::lock_guard<std::mutex> lock(stopMutex_);
    stop_ = std::stop_source();
  }
  fetch_ = settings.fetch;
  render_ = RenderPlan{};
  render_.request.mode = settings.render;
  render_.request.timeout = settings.renderTimeout;
  render_.request.cookies = settings.renderCookies;
  // Cookies from the cookie file are read only when rendering is on, and they are added after the
  // request's own cookies. An unreadable file adds nothing and is not reported.
  if (settings.render != RenderMode::Off && !settings.fetch.cookieFile.empty()) {
    if (auto file = ReadWholeFile(settings.fetch.cookieFile)) {
      for (Cookie& cookie : ParseNetscapeCookies(*file))
        render_.request.cookies.push_back(std::move(cookie));
    }
  }

  Result<std::string, FileError> source;
  if (!settings.sourceFile.empty()) source = ReadWholeFile(settings.sourceFile);
  folders_ = RunFolders::Note(job_.pageSavePath);
  // The address is checked before the source read's result, so an empty address is the refusal
  // reported when both fail.
  if (!StartGrab(job_)) return Failure(Refusal{Refusal::Kind::EmptyAddress, {}});
  if (!source) {
    folders_.RemoveEmptyOnes();
    return Failure(Refusal{Refusal::Kind::UnreadableSource, std::move(source.error())});
  }
  if (!settings.sourceFile.empty()) {
    // Valid UTF-8 is handed over as text; anything else is handed over as raw page bytes.
    const CapturedPage::Form form =
        IsValidUtf8(*source) ? CapturedPage::Form::Utf8Text : CapturedPage::Form::PageBytes;
    handOver_.Offer(std::move(*source), form);
  }
  return {};
}

Result<void, std::string> GrabRunner::MakeFetcher() {
  std::string failure;
  try {
    // A factory that throws, or that returns no fetcher, ends the run before it starts. With no
    // exception message the reason is "", and NotStarted then writes the bare error line.
    fetcher_ = makeFetcher_(fetch_, StopToken());
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
  }
  if (!fetcher_) return Failure(std::move(failure));
  return {};
}

// Only when RunGrab throws does this method write the stop and completion lines itself, and it
// then reports the page as not saved.
bool GrabRunner::RunGrabReported(const RenderPlan& render) {
  const std::stop_token stop = StopToken();
  RunContext run{job_, state_, status_, mapping_, *fetcher_, stop};
  try {
    return RunGrab(run, handOver_, render);
  } catch (const std::exception& error) {
    status_.AppendLine(std::string("运行出错： ") + error.what());
  } catch (...) {
    status_.AppendLine("运行出错！");
  }
  if (stop.stop_requested()) status_.AppendLine(kRunStoppedLine);
  status_.AppendLine("运行完成！\r\n\r\n");
  return false;
}

RunOutcome GrabRunner::NotStarted(std::string_view reason) {
  fetcher_.reset();
  status_.AppendLine(reason.empty() ? std::string("运行出错！")
                                    : "运行出错： " + std::string(reason));
  status_.AppendLine("运行完成！\r\n\r\n");
  folders_.RemoveEmptyOnes();
  RunOutcome outcome;
  outcome.stopped = StopToken().stop_requested();
  outcome.files = RunTally{0, 1};  // the page
  if (sink_.finished) sink_.finished(outcome);
  return outcome;
}

RunOutcome GrabRunner::Execute() {
  RunOutcome outcome;
  const auto started = std::chrono::steady_clock::now();
  RenderPlan render = render_;
  // With no renderer set, missingBrowser_ stands in for it.
  render.renderer = renderer_ ? renderer_ : &missingBrowser_;
  outcome.pageSaved = RunGrabReported(render);
  fetcher_.reset();
  folders_.RemoveEmptyOnes();
  outcome.stopped = StopToken().stop_requested();
  outcome.files = Tally();
  outcome.took = std::chrono::steady_clock::now() - started;
  if (sink_.finished) sink_.finished(outcome);
  return outcome;
}

RunOutcome GrabRunner::Run() {
  running_.store(true);
  // Ended clears running_ on every way out of Run, exceptions included.
  struct Ended {
    std::atomic<bool>& running;
    ~Ended() { running.store(false); }
  } ended{running_};
  auto made = MakeFetcher();
  if (!made) return NotStarted(made.error());
  return Execute();
}

void GrabRunner::Start() {
  // An earlier worker is joined first, because assigning to a still-joinable std::thread would
  // call std::terminate.
  Wait();
  auto made = MakeFetcher();
  if (!made) {
    NotStarted(made.error());
    return;
  }
  // running_ is set before the thread exists, so it already reads true when the worker starts. The
  // worker never clears it; Wait does.
  running_.store(true);
  try {
    worker_ = std::thread([this] {
      try {
        Execute();
      } catch (...) {
        // The run reports its own errors as status lines; a sink that throws loses its report.
      }
    });
  } catch (const std::exception& error) {
    // Thread creation failed, so no worker runs and the run is reported as not started.
    running_.store(false);
    NotStarted(error.what());
  }
}

void GrabRunner::Stop() {
  std::lock_guard<std::mutex> lock(stopMutex_);
  stop_.request_stop();
}

std::stop_token GrabRunner::StopToken() const {
  std::lock_guard<std::mutex> lock(stopMutex_);
  return stop_.get_token();
}

// For a run started with Start, this is the only place running_ goes back to false.
void GrabRunner::Wait() {
  if (worker_.joinable()) worker_.join();
  running_.store(false);
}

}  // namespace zandrel
