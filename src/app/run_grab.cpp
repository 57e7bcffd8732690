/*
 * Runs one grab: it resets the run's state and mapping, lets the browser load the page first when
 * rendering is asked for, then takes the page bytes from a handed-over capture, a snapshot or a
 * fetch, and writes them to the job's save path. A saved page is recorded in the state, the
 * mapping and the ledger. Then either the site copy or the resource pipeline handles the page's
 * files, and the mapping log may be written. Status lines follow each step, and every run ends
 * with "运行完成！".
 */
#include "app/run_grab.h"

#include <optional>

#include "app/render_step.h"
#include "encoding/charset.h"
#include "encoding/convert.h"
#include "paths/request_address_of.h"
#include "pipeline/downloader.h"
#include "pipeline/resource_pipeline.h"
#include "run/file_io.h"
#include "text/text.h"

namespace zandrel {
namespace {

// Keeps the trailing slash: "a/b.html" gives "a/", and "b.html" gives "".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// A document detected as GBK is converted from UTF-8 to local bytes; any other charset is returned
// unchanged.
std::string PageBytesOfDocument(const std::string& document) {
  if (DetectCharset(document) == kCharsetGbk) return Utf8ToLocal(document);
  return document;
}

bool RunGrab(RunContext& run, CapturedPage& handOver, const RenderPlan& render,
             const SiteSettings& site, std::vector<CopiedPage>* pages) {
  GrabJob& job = run.job;
  StatusLog& status = run.status;
  run.state.Reset();
  run.mapping.Clear();

  status.AppendRaw("程序开始运行...\r\n");
  const std::optional<RenderedPage> rendered = RenderBeforePage(run, render);
  const bool snapshot = rendered && render.request.mode == RenderMode::Snapshot;
  status.AppendLine("开始下载网页： " + job.pageAddress);

  std::string page;
  // Take empties the hand-over, so a capture serves one run only.
  std::optional<CapturedPage::Capture> capture = handOver.Take();
  const bool useCapture = capture.has_value();
  if (capture) {
    page = capture->form == CapturedPage::Form::PageBytes ? std::move(capture->source)
                                                          : PageBytesOfDocument(capture->source);
    capture.reset();
  }
  // A snapshot is the page as the browser built it: UTF-8 text, saved in the charset it declares.
  if (snapshot) page = PageBytesOfDocument(rendered->document);
  // A fetch happens only when neither a capture nor a snapshot supplied the page; a failed fetch
  // skips the write below.
  std::optional<FetchError> failure;
  if (!useCapture && !snapshot) {
    FetchResult fetched = run.fetcher.Fetch(job.pageAddress);
    if (fetched)
      page = std::move(*fetched);
    else
      failure = std::move(fetched.error());
  }
  if (!failure) {
    MakeFolders(FolderOf(job.pageSavePath));
    auto written = WriteWholeFile(job.pageSavePath, page, job.saveFolder);
    if (!written) failure = WriteFailure(std::move(written.error()));
  }

  bool saved = !failure;
  if (saved) {
    // The state is reset a second time, now with the stepping chosen from the saved page's text,
    // before the counters below are set.
    run.state.Reset(SteppingFor(AsText(page)));
    run.state.pageOutcome = RunState::PageOutcome::Saved;
    run.mapping.AddMapping(job.pageAddress, job.pageSavePath);
    status.AppendLine("下载网页： " + job.pageAddress + " 完成！");
    status.AppendLine("开始下载其它网页文件：");
    // The counts start with the page itself.
    run.state.filesWritten = 1;
    run.state.bytesWritten = page.size();
    // A file of the page that names the page itself reuses the saved page.
    if (!useCapture && !snapshot)
      RecordDownload(run.state, job.pageAddress, "", job.pageSavePath, std::nullopt);
    // The page is a page of the copy: no other file takes its name, and links to it lead to it.
    const std::string pageName = job.pageSavePath.substr(job.saveFolder.size());
    run.state.ledger.ReservePageName(RequestAddressOf(job.pageAddress), pageName);
    run.state.pageNames[RequestAddressOf(job.pageAddress)] = pageName;
    if (rendered) HandRenderToRun(run, *rendered);
    // The pipeline reads the saved file back. Swapped out: assigning "" would keep the buffer.
    std::string().swap(page);
    std::vector<CopiedPage> copied;
    // When the caller passes no list, the copied pages go to a local one that is dropped.
    if (site.copyLinkedPages)
      CopySite(run, render, site, pages ? *pages : copied);
    else
      RunResourcePipeline(run);
    if (job.writeMappingLog.load()) {
      status.AppendLine("正在写出对应日志文本。。。");
      const std::string logPath = job.mappingLogFolder + kMappingLogFileName;
      MakeFolders(job.mappingLogFolder);
      auto written = WriteWholeFile(logPath, run.mapping.Text());
      if (!written)
        status.AppendLine("写出对应日志失败： " + logPath + "（" + FileErrorText(written.error()) +
                          "）");
    }
  } else {
    run.state.pageOutcome = RunState::PageOutcome::Failed;
    status.AppendLine("下载网页： " + job.pageAddress + " 失败！（" + FetchErrorText(*failure) +
                      "）");
  }
  // A stopped run says so right before its closing line.
  if (run.stop.stop_requested()) status.AppendLine(kRunStoppedLine);
  status.AppendLine("运行完成！\r\n\r\n");
  return saved;
}

}  // namespace zandrel
