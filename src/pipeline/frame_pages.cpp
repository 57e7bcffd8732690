/*
 * Downloads the same-site frame documents of a page and runs the page pipeline on each one that is
 * HTML. FramesToDownload filters the frame list. TakeFrame gets each frame's bytes, from a file
 * saved earlier in the run or from a fresh FetchPage, and names the frame by its content type.
 * DownloadFramePages posts the lines and, for each page, builds a job and calls DownloadPageFiles.
 * It passes a RunContext that shares the run's state, status, mapping, fetcher and stop. Each
 * returned SavedPage owns the job it was scanned with.
 */
#include "pipeline/frame_pages.h"

#include <set>

#include "encoding/charset.h"
#include "paths/local_path.h"
#include "paths/page_path.h"
#include "paths/request_address_of.h"
#include "pipeline/page_download.h"
#include "run/file_io.h"

namespace zandrel {
namespace {

// The frames to download: of the page's own site, each once, not the page itself nor a page the
// copy holds already.
std::vector<std::string> FramesToDownload(const RunContext& run,
                                          const std::vector<std::string>& frames) {
  std::vector<std::string> wanted;
  // Seeding the set with the page's own key drops frames that point back at the page. Keys are
  // RequestAddresses, so two spellings that go out as the same request count once.
  std::set<RequestAddress> seen{RequestAddressOf(run.job.pageAddress)};
  for (const std::string& frame : frames) {
    if (!SameSite(frame, run.job.pageAddress)) continue;
    const RequestAddress key = RequestAddressOf(frame);
    if (!seen.insert(key).second || run.state.pageNames.contains(key)) continue;
    wanted.push_back(frame);
  }
  return wanted;
}

// A frame's document as the run has it.
struct FrameDocument {
  std::optional<FetchError> failure;
  bool isPage = true;
  bool leftSite = false;  // redirected to another site: not part of the copy
  std::string address;    // where the document came from in the end
  std::string name;       // its file under SaveFolder
  std::string bytes;
};

FrameDocument TakeFrame(RunContext& run, const std::string& address) {
  FrameDocument frame;
  frame.address = address;
  const RequestAddress key = RequestAddressOf(address);
  // Saved by an earlier step (the files the browser loaded): its file is the frame's page.
  if (const DownloadLedger::Entry* entry = run.state.ledger.Find(key)) {
    if (entry->state == DownloadLedger::State::Failed) {
      frame.failure = entry->error;
      return frame;
    }
    if (entry->state == DownloadLedger::State::Saved && !entry->name.empty()) {
      if (auto bytes = ReadWholeFile(entry->diskPath)) {
        frame.name = entry->name;
        frame.bytes = std::move(*bytes);
        // Registering the frame in pageNames makes later frame lists skip it.
        run.state.pageNames[key] = frame.name;
        return frame;
      }
    }
  }
  PageFetchResult fetched = run.fetcher.FetchPage(address);
  if (!fetched) {
    frame.failure = std::move(fetched.error());
    run.state.ledger.MarkFailed(key, *frame.failure);
    return frame;
  }
  // A redirect to another site yields no file, no ledger entry and no line.
  if (!SameSite(fetched->finalAddress, address)) {
    frame.leftSite = true;
    return frame;
  }
  frame.address = fetched->finalAddress;
  frame.isPage = IsPageType(fetched->contentType);
  // The name comes from the requested address, not the final one. Pages are placed from the copy's
  // start folder and other documents by OtherKindPath.
  frame.name = frame.isPage ? PagePath(address, CopyDirectoryOf(run.job), run.state)
                            : OtherKindPath(address, run.job, run.state);
  frame.bytes = std::move(fetched->body);
  frame.failure = SaveFetchedFile(run, address, frame.name, frame.bytes, true);
  return frame;
}

}  // namespace

std::string OtherKindPath(const std::string& address, const GrabJob& job, const RunState& state) {
  std::string name = LocalPathIn(address, job.layout, state);
  if (job.layout != SaveLayout::ByFileType) return name;
  // In the by-type layout, the name's first folder is swapped for the OTHER folder. Example:
  // "x/y.bin" becomes that folder plus "/y.bin", and a name without "/" is kept whole. The
  // ledger's NameFor then settles the final name.
  const size_t slash = name.find('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return state.ledger.NameFor(RequestAddressOf(address), ResourceKindFolder("OTHER") + "/" + name);
}

std::vector<SavedPage> DownloadFramePages(RunContext& run, Downloader& downloader,
                                          const std::vector<std::string>& frames, int frameLevel) {
  std::vector<SavedPage> saved;
  const std::vector<std::string> wanted = FramesToDownload(run, frames);
  // With nothing to download, not even the heading line is posted.
  if (wanted.empty()) return saved;
  run.status.AppendLine("开始下载框架网页...");
  // All wanted frames are announced up front, in the order they are taken below.
  downloader.Prefetch(wanted);
  for (const std::string& address : wanted) {
    if (run.stop.stop_requested()) break;
    FrameDocument frame = TakeFrame(run, address);
    if (frame.leftSite) continue;
    if (frame.failure && run.stop.stop_requested()) break;
    std::string line = ForDisplay(run.state, address) + " ";
    if (frame.failure) {
      run.status.AppendLine(line + "下载失败！（" + FetchErrorText(*frame.failure) + "）");
      continue;
    }
    run.status.AppendLine(line + "下载完成！");
    // A document that is not HTML is saved and reported but not scanned.
    if (!frame.isPage) continue;
    std::unique_ptr<GrabJob> job = JobForPage(run.job, frame.address, frame.name);
    job->pageSavePath = DiskPath(run.job, run.state, frame.name);
    // The run state is restarted for the frame, its stepping guessed from the frame's bytes. The
    // bytes are freed before the frame's own files are downloaded.
    run.state.StartPage(SteppingFor(AsText(frame.bytes)));
    std::string().swap(frame.bytes);
    RunContext frameRun{*job, run.state, run.status, run.mapping, run.fetcher, run.stop};
    SavedPage page = DownloadPageFiles(frameRun, frameLevel);
    // frameRun refers to *job, so ownership passes to the SavedPage only after DownloadPageFiles
    // has returned, keeping the job alive as long as the page.
    page.ownJob = std::move(job);
    saved.push_back(std::move(page));
  }
  return saved;
}

}  // namespace zandrel
