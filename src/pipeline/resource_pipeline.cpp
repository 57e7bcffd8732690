#include "pipeline/resource_pipeline.h"

#include "paths/address.h"
#include "paths/request_address.h"
#include "pipeline/downloader.h"
#include "pipeline/look_ahead.h"
#include "rewrite/localize.h"
#include "rewrite/replacement_pass.h"
#include "rewrite/text_steps.h"
#include "run/file_io.h"
#include "scan/scanners.h"
#include "text/block_walk.h"

namespace zandrel {
namespace {

// The state of one pipeline call.
struct PipelineLists {
  ResourceList stylesheetList;
  std::vector<std::string> stylesheetTexts;
  ResourceList pageScripts, pageImages, pageBackgrounds, pageFlashMovies, pageOtherResources;
  // The stylesheets named in scripts, with their texts, in the order found; they join the
  // run's list after the page's own.
  ResourceList scriptStylesheets;
  std::vector<std::string> scriptStylesheetTexts;
};

// The page text that the scanners read: the saved page without its comments.
std::string PageTextForScanning(RunContext& run) {
  auto bytes = ReadWholeFile(run.job.pageSavePath);
  if (!bytes) return {};
  return TakeBlocks(AsText(*bytes), "<!--", "-->", run.state.stepping, &run.state.walkStats).rest;
}

// The base address as the page wrote it, made absolute against the page when it is not.
std::string BaseAddressOf(RunContext& run, std::string_view pageText) {
  const Stepping mode = run.state.stepping;
  std::string base = ScanBaseAddress(pageText, mode);
  if (base.empty() || HasWebScheme(base) || !IsFetchableReference(base)) return base;
  return ResolveAddress(base, "", {run.job.pageDirectoryAddress, "", mode});
}

// Downloads a stylesheet and, when the fetcher fetches ahead, looks ahead into it.
std::string DownloadStylesheet(RunContext& run, Downloader& downloader, const std::string& address,
                               std::string_view prefix, std::string_view separator) {
  std::string text = downloader.Download(address, DownloadForm::Stylesheet, prefix, separator).text;
  if (run.fetcher.FetchesAhead())
    downloader.Prefetch(NamedInStylesheet(text, address, run.job, run.state));
  return text;
}

// Downloads, rewrites and saves one script, then takes its stylesheets and images.
void RunScriptStep(RunContext& run, Downloader& downloader, ScanContext& scan,
                   const std::string& address, PipelineLists& lists) {
  // A script that failed to download has an empty text: its steps find nothing.
  Downloaded script = downloader.Download(address, DownloadForm::Script, "", " ");
  if (script.ok) run.state.scriptFiles.push_back(script.diskPath);

  run.status.AppendLine("---->开始下载JS文件内的CSS文件...");
  ResourceList found;
  ScanStylesheets(AsText(script.bytes), found, scan);
  if (!found.empty()) {
    downloader.Prefetch(found);
    for (const std::string& stylesheet : found) {
      lists.scriptStylesheets.push_back(stylesheet);
      lists.scriptStylesheetTexts.push_back(
          DownloadStylesheet(run, downloader, stylesheet, "---->", ""));
    }
    // The script now names its stylesheets by their local paths; a second download of it still
    // gives the bytes it came with.
    if (script.ok) downloader.KeepOriginal(address, script.bytes);
    const std::vector<Replacement> entries = PageReplacements(run, run.state.pageRawRefs);
    script.bytes = NormalizeLineEnds(ApplyReplacements(script.bytes, entries, run.state.stepping));
    WriteWholeFile(script.diskPath, script.bytes, run.job.saveFolder);
  }

  run.status.AppendLine("---->开始下载JS文件内的图片...");
  ResourceList scriptImages;
  ScanScriptImages(AsText(script.bytes), scriptImages, scan);
  downloader.Prefetch(scriptImages);
  for (const std::string& image : scriptImages)
    downloader.Download(image, DownloadForm::Plain, "---->", "");
}

// Imported stylesheets, pass by pass, until a pass finds no stylesheet left to scan.
void RunImportPasses(RunContext& run, Downloader& downloader, ScanContext& scan,
                     PipelineLists& lists) {
  std::string processed;  // every scanned address followed by CR LF
  const Stepping mode = scan.mode();
  auto isProcessed = [&](const std::string& address) {
    return FindText(processed, address + "\r\n", 1, false, mode) != -1;
  };
  while (true) {
    ResourceList found;
    for (size_t k = 0; k < lists.stylesheetList.size(); ++k)
      if (!isProcessed(lists.stylesheetList[k]))
        ScanStylesheetImports(lists.stylesheetTexts[k], lists.stylesheetList[k], found, scan);
    downloader.Prefetch(found);
    std::vector<std::string> foundTexts(found.size());
    for (size_t m = 0; m < found.size(); ++m)
      foundTexts[m] = DownloadStylesheet(run, downloader, found[m], "", " ");
    bool appended = false;
    for (const std::string& address : lists.stylesheetList) {
      if (isProcessed(address)) continue;
      processed += address + "\r\n";
      appended = true;
    }
    if (!appended) break;
    for (size_t m = 0; m < found.size(); ++m) {
      if (isProcessed(found[m])) continue;
      lists.stylesheetList.push_back(found[m]);
      lists.stylesheetTexts.push_back(std::move(foundTexts[m]));
    }
  }
}

void DownloadAll(Downloader& downloader, const ResourceList& addresses) {
  for (const std::string& address : addresses)
    downloader.Download(address, DownloadForm::Plain, "", " ");
}

// The files the browser loaded that no scan asked for: saved where the by-page-path layout puts
// them, and rewritten wherever their address is written out in the page or a script.
void DownloadBrowserFiles(RunContext& run, Downloader& downloader) {
  ResourceList wanted;
  for (const std::string& address : run.state.browserAddresses) {
    if (!HasWebScheme(address) || run.state.ledger.Find(RequestAddressOf(address))) continue;
    if (RequestAddressOf(address) == RequestAddressOf(run.job.pageAddress)) continue;
    wanted.push_back(address);
  }
  if (wanted.empty()) return;
  run.status.AppendLine("开始下载浏览器加载的文件...");
  downloader.Prefetch(wanted);
  for (const std::string& address : wanted) {
    if (!downloader.DownloadByPagePath(address, "", " ").ok) continue;
    run.state.pageRawRefs.push_back(address);
    run.state.scriptRawRefs.push_back(address);
  }
}

}  // namespace

void RunResourcePipeline(RunContext& run) {
  StatusLog& status = run.status;
  ScanContext scan{run.job, run.state};
  Downloader downloader(run);
  PipelineLists lists;

  std::string page = PageTextForScanning(run);
  run.state.baseAddress = BaseAddressOf(run, page);
  status.AppendLine("开始获取CSS文件地址，如果网页较大，请耐心等待！");
  ScanStylesheets(page, lists.stylesheetList, scan);
  status.AppendLine("开始获取JS文件地址，如果网页较大，请耐心等待！");
  ScanScripts(page, lists.pageScripts, scan);
  status.AppendLine("开始获取IMG文件地址，如果网页较大，请耐心等待！");
  ScanImages(page, lists.pageImages, scan);
  status.AppendLine("开始获取CSS背景图片地址，如果网页较大，请耐心等待！");
  ScanPageBackgrounds(page, lists.pageBackgrounds, scan);
  status.AppendLine("开始获取SWF文件地址，如果网页较大，请耐心等待！");
  ScanFlashMovies(page, lists.pageFlashMovies, scan);
  status.AppendLine("开始获取其它资源地址，如果网页较大，请耐心等待！");
  ScanOtherResources(page, lists.pageOtherResources, scan);

  // Everything the page names is known now: let the fetcher start on it in pipeline order.
  for (const ResourceList* list :
       {&lists.pageScripts, &lists.stylesheetList, &lists.pageImages, &lists.pageBackgrounds,
        &lists.pageFlashMovies, &lists.pageOtherResources})
    downloader.Prefetch(*list);
  page = std::string();  // rewriting reads the saved page again

  status.AppendLine("开始下载JS文件...");
  for (const std::string& script : lists.pageScripts)
    RunScriptStep(run, downloader, scan, script, lists);

  status.AppendLine("开始下载CSS文件...");
  for (const std::string& stylesheet : lists.stylesheetList)
    lists.stylesheetTexts.push_back(DownloadStylesheet(run, downloader, stylesheet, "", " "));

  status.AppendLine("开始下载CSS文件内载入的CSS文件...");
  lists.stylesheetList.insert(lists.stylesheetList.end(), lists.scriptStylesheets.begin(),
                              lists.scriptStylesheets.end());
  lists.stylesheetTexts.insert(lists.stylesheetTexts.end(),
                               std::make_move_iterator(lists.scriptStylesheetTexts.begin()),
                               std::make_move_iterator(lists.scriptStylesheetTexts.end()));
  RunImportPasses(run, downloader, scan, lists);

  status.AppendLine("开始下载IMG图片...");
  DownloadAll(downloader, lists.pageImages);
  status.AppendLine("开始下载网页背景图片...");
  DownloadAll(downloader, lists.pageBackgrounds);
  status.AppendLine("开始下载SWF文件...");
  DownloadAll(downloader, lists.pageFlashMovies);
  status.AppendLine("开始下载其它资源文件...");
  DownloadAll(downloader, lists.pageOtherResources);

  status.AppendLine("开始下载CSS文件内背景图片...");
  std::vector<ResourceList> imagesPerStylesheet(lists.stylesheetList.size());
  for (size_t k = 0; k < lists.stylesheetList.size(); ++k) {
    ScanStylesheetImages(lists.stylesheetTexts[k], lists.stylesheetList[k], imagesPerStylesheet[k],
                         scan);
    // The scan of the next stylesheets waits for nothing: let the fetcher start now.
    downloader.Prefetch(imagesPerStylesheet[k]);
  }
  for (const ResourceList& images : imagesPerStylesheet) DownloadAll(downloader, images);

  DownloadBrowserFiles(run, downloader);

  LocalizePage(run);
  LocalizeStylesheets(run, lists.stylesheetList);
  LocalizeScripts(run);
  status.AppendLine("所有本地化文件完成！");
}

}  // namespace zandrel
