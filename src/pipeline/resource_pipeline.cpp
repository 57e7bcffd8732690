#include "pipeline/resource_pipeline.h"

#include <unordered_set>

#include "paths/address.h"
#include "paths/address_parts.h"
#include "paths/local_path.h"
#include "paths/page_path.h"
#include "paths/request_address_of.h"
#include "pipeline/downloader.h"
#include "pipeline/frame_pages.h"
#include "pipeline/guessed_names.h"
#include "pipeline/look_ahead.h"
#include "pipeline/page_download.h"
#include "rewrite/localize.h"
#include "rewrite/page_links.h"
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
  ResourceList pageScripts;
  // The files of these scans are the page's references in these ranges: on a large page a list of
  // their own would hold every address twice.
  ReferenceRange pageImages, pageBackgrounds, pageFlashMovies, pageOtherResources;
  // After the other resources, the quoted image paths of each of the page's <script> blocks:
  // guesses, on a budget per block.
  std::vector<ReferenceRange> pageScriptNames;
  // The page's references new to the run, in the order found (those of the stylesheets named in
  // scripts included): what the page's replacement pass rewrites.
  PackedReferences pageReferences;
  // The stylesheets named in scripts, with their texts, in the order found; they join the
  // run's list after the page's own.
  ResourceList scriptStylesheets;
  std::vector<std::string> scriptStylesheetTexts;
  // The saved scripts, and the images named in any script (also those found before).
  std::vector<ScriptToRewrite> scripts;
  PackedReferences scriptImages;
  // The references of the stylesheets new to the run: images, imports.
  PackedReferences stylesheetImages, stylesheetImports;
};

// Takes a page scan's references: the new ones join the page's; they are the files to download.
ReferenceRange TakePageReferences(const FoundReferences& found, PipelineLists& lists) {
  const size_t first = lists.pageReferences.size();
  lists.pageReferences.AddNew(found);
  return {first, lists.pageReferences.size()};
}

// Takes the other resources' references: the names of the page's <script> blocks, which come
// last, as one range per block beside the other files.
void TakeOtherResources(const FoundReferences& found, const std::vector<size_t>& scriptNames,
                        PipelineLists& lists) {
  const ReferenceRange all = TakePageReferences(found, lists);
  // Where each block's names begin among the references new to the run.
  std::vector<size_t> starts;
  size_t fresh = all.first;
  size_t k = 0;
  for (size_t start : scriptNames) {
    for (; k < start; ++k) fresh += found[k].seenBefore ? 0 : 1;
    starts.push_back(fresh);
  }
  starts.push_back(all.last);
  lists.pageOtherResources = {all.first, starts.front()};
  for (size_t b = 0; b + 1 < starts.size(); ++b)
    if (starts[b] < starts[b + 1]) lists.pageScriptNames.push_back({starts[b], starts[b + 1]});
}

ResourceList AddressesIn(const PackedReferences& references, ReferenceRange range) {
  ResourceList addresses;
  for (size_t k = range.first; k < range.last; ++k) addresses.emplace_back(references.Address(k));
  return addresses;
}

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
  if (run.fetcher.FetchesAhead()) {
    // The imports name more files in turn: they go ahead of the files queued already.
    ResourceList imports;
    const ResourceList named = NamedInStylesheet(text, address, run.job, run.state, &imports);
    downloader.PrefetchFirst(imports);
    downloader.Prefetch(named);
  }
  return text;
}

// Downloads one script, then the stylesheets and images it names. The scans read the script as
// it was downloaded; it is rewritten once, with the rest (LocalizeScripts), when every file it
// may name has been dealt with.
void RunScriptStep(RunContext& run, Downloader& downloader, ScanContext& scan,
                   const std::string& address, PipelineLists& lists) {
  // A script that failed to download has an empty text: its steps find nothing.
  const Downloaded script = downloader.Download(address, DownloadForm::Script, "", " ");
  ScriptToRewrite saved{script.diskPath, false, {}};

  run.status.AppendLine("---->开始下载JS文件内的CSS文件...");
  FoundReferences stylesheets = ScanStylesheets(AsText(script.bytes), scan);
  const ResourceList found = AddressesToFetch(stylesheets);
  if (!found.empty()) {
    downloader.PrefetchFirst(found);
    for (const std::string& stylesheet : found) {
      lists.scriptStylesheets.push_back(stylesheet);
      lists.scriptStylesheetTexts.push_back(
          DownloadStylesheet(run, downloader, stylesheet, "---->", ""));
    }
    saved.namesStylesheets = true;
  }
  lists.pageReferences.AddNew(stylesheets);
  saved.references.AddAll(stylesheets);

  run.status.AppendLine("---->开始下载JS文件内的图片...");
  FoundReferences images = ScanScriptImages(AsText(script.bytes), scan);
  // The run waits for these before the page's other files: the fetcher starts them first.
  DownloadGuesses(run, downloader, AddressesToFetch(images), "---->", "", true);
  lists.scriptImages.AddAll(images);
  if (script.ok) lists.scripts.push_back(std::move(saved));
}

// Imported stylesheets, pass by pass, until a pass finds no stylesheet left to scan.
void RunImportPasses(RunContext& run, Downloader& downloader, ScanContext& scan,
                     PipelineLists& lists) {
  std::string processed;  // every scanned address followed by CR LF
  const Stepping mode = scan.mode();
  auto isProcessed = [&](const std::string& address) {
    return FindText(processed, address + "\r\n", 1, CaseSensitivity::Match, mode) != -1;
  };
  while (true) {
    FoundReferences imports;
    for (size_t k = 0; k < lists.stylesheetList.size(); ++k)
      if (!isProcessed(lists.stylesheetList[k]))
        for (FoundReference& reference :
             ScanStylesheetImports(lists.stylesheetTexts[k], lists.stylesheetList[k], scan))
          if (!reference.seenBefore) imports.push_back(std::move(reference));
    const ResourceList found = AddressesToFetch(imports);
    lists.stylesheetImports.AddAll(imports);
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

void DownloadAll(Downloader& downloader, const PackedReferences& references, ReferenceRange range) {
  for (size_t k = range.first; k < range.last; ++k)
    downloader.Download(std::string(references.Address(k)), DownloadForm::Plain, "", " ");
}

// Whether an address names a script file (".js", ".mjs"), its query aside.
bool NamesAScript(std::string_view address) {
  const AddressParts parts = SplitAddress(address);
  const std::string path = AsciiLower(parts.path);
  return path.ends_with(".js") || path.ends_with(".mjs");
}

// The saved scripts whose folder a file they load relative to their own address lies in: such a
// file is saved at its path from that folder beside the script's saved file. The files in the
// page's folder are the page's, saved where the page's address leads, whichever script loads
// them: a script in the page's folder claims nothing, and a loader above it (a library's root
// with the page in a folder below) claims only what lies outside the page's folder.
class ScriptFolders {
 public:
  ScriptFolders(const RunContext& run)
      : run_(run), pageFolder_(RequestAddressOf(run.job.pageDirectoryAddress).Text()) {}

  // A script of the run, when it was saved under a name.
  void Add(const std::string& address) {
    const std::string folder = ScriptFolderOf(address);
    if (folder.empty() || folder == pageFolder_) return;
    const RequestAddress key = RequestAddressOf(address);
    const DownloadLedger::Entry* entry = run_.state.ledger.Find(key);
    if (!entry || entry->state != DownloadLedger::State::Saved || entry->name.empty()) return;
    folders_.push_back({folder, entry->name, key});
  }

  // Where a file the browser loaded lies beside the script of the deepest folder that holds it
  // (a script is not beside itself); "" when no saved script's folder holds it.
  std::string BesideScript(const std::string& address) const {
    const Stepping mode = run_.state.stepping;
    const RequestAddress key = RequestAddressOf(address);
    const bool inPageFolder = key.Text().starts_with(pageFolder_);
    std::string place;
    size_t depth = 0;
    for (const Folder& folder : folders_) {
      if (folder.address.size() <= depth || folder.script == key) continue;
      if (inPageFolder && pageFolder_.starts_with(folder.address)) continue;
      std::string beside = PathBesideScript(address, folder.address, folder.scriptName, mode);
      if (beside.empty()) continue;
      place = std::move(beside);
      depth = folder.address.size();
    }
    return place;
  }

  // At its path from the page's folder, where the page's scripts look for it.
  std::string FromPage(const std::string& address) const {
    return PathFromPage(address, run_.job.pageDirectoryAddress, run_.state.stepping);
  }

  // Where a file the browser loaded is saved: beside its script, else from the page's folder.
  std::string PlaceOf(const std::string& address) const {
    std::string place = BesideScript(address);
    return place.empty() ? FromPage(address) : place;
  }

 private:
  struct Folder {
    std::string address;     // "http://cdn/lib/es5/"
    std::string scriptName;  // "js/tex.js"
    RequestAddress script;
  };
  const RunContext& run_;
  std::string pageFolder_;
  std::vector<Folder> folders_;
};

// The files the browser loaded that no scan asked for: saved where the page's scripts look for
// them (ScriptFolders::PlaceOf), and rewritten wherever their address is written out in the page
// or a script. Those the browser saw fail are not asked for again, and the rest are guesses on a
// budget: a page whose scripts asked for thousands of missing files sends only a few of them.
void DownloadBrowserFiles(RunContext& run, Downloader& downloader, const ResourceList& pageScripts,
                          PackedReferences& pageReferences) {
  ScriptFolders folders(run);
  for (const std::string& script : pageScripts) folders.Add(script);
  std::unordered_set<RequestAddress> failed;
  for (const std::string& address : run.state.browserFailed)
    failed.insert(RequestAddressOf(address));

  ResourceList wanted;
  ResourceList saved;  // by an earlier step, under its layout's name
  const RequestAddress page = RequestAddressOf(run.job.pageAddress);
  for (const std::string& address : run.state.browserAddresses) {
    if (!HasWebScheme(address)) continue;
    const RequestAddress key = RequestAddressOf(address);
    if (key == page) continue;
    if (run.state.ledger.Find(key)) {
      saved.push_back(address);
    } else if (failed.contains(key)) {
      // Its references point at the web, as a failed file's do.
      run.state.ledger.MarkNotRequested(key);
    } else {
      wanted.push_back(address);
    }
  }
  if (!wanted.empty()) {
    run.status.AppendLine("开始下载浏览器加载的文件...");
    DownloadOnBudget(run, downloader, wanted, false, [&](const std::string& address) {
      if (!downloader.DownloadAs(address, folders.PlaceOf(address), "", " ").ok) return false;
      // The page's references are rewritten in the page and in its scripts.
      pageReferences.Add(address, address);
      // A script a loader loaded loads its own parts in turn.
      if (NamesAScript(address)) folders.Add(address);
      return true;
    });
  }
  // A file saved under its layout's name is also where the page's scripts look for it: a loader
  // builds a file's address (a module name without its extension) from the page's address or
  // from its own.
  for (const std::string& address : saved) {
    const std::string beside = folders.BesideScript(address);
    if (!beside.empty()) downloader.CopyAs(address, beside);
    downloader.CopyAs(address, folders.FromPage(address));
  }
}

}  // namespace

std::unique_ptr<GrabJob> JobForPage(const GrabJob& run, const std::string& address,
                                    const std::string& name) {
  auto job = std::make_unique<GrabJob>();
  job->pageAddress = address;
  job->pageSavePath = run.saveFolder + name;
  job->layout = run.layout;
  job->writeMappingLog.store(run.writeMappingLog.load());
  job->mappingLogFolder = run.mappingLogFolder;
  job->maxFiles = run.maxFiles;
  job->maxBytes = run.maxBytes;
  job->saveFolder = run.saveFolder;
  job->pageDirectoryAddress = DocumentFolderOf(address);
  job->copyDirectoryAddress = CopyDirectoryOf(run);
  return job;
}

SavedPage DownloadPageFiles(RunContext& run, int frameLevel) {
  StatusLog& status = run.status;
  ScanContext scan{run.job, run.state};
  Downloader downloader(run);
  PipelineLists lists;

  std::string page = PageTextForScanning(run);
  run.state.baseAddress = BaseAddressOf(run, page);
  PageLinks pageLinks = LinksOfPage(page, run.job, run.state);
  // The fetcher starts on each list as soon as its scan has made it, while the next scans run;
  // the queue ends in pipeline order (scripts, stylesheets, images, backgrounds, movies, other
  // files), with the guessed names ahead.
  auto prefetchRange = [&](ReferenceRange range) {
    downloader.Prefetch(lists.pageReferences, range.first, range.last);
  };
  status.AppendLine("开始获取CSS文件地址，如果网页较大，请耐心等待！");
  lists.stylesheetList =
      AddressesIn(lists.pageReferences, TakePageReferences(ScanStylesheets(page, scan), lists));
  downloader.Prefetch(lists.stylesheetList);
  status.AppendLine("开始获取JS文件地址，如果网页较大，请耐心等待！");
  lists.pageScripts =
      AddressesIn(lists.pageReferences, TakePageReferences(ScanScripts(page, scan), lists));
  downloader.PrefetchFirst(lists.pageScripts);
  status.AppendLine("开始获取IMG文件地址，如果网页较大，请耐心等待！");
  lists.pageImages = TakePageReferences(ScanImages(page, scan), lists);
  prefetchRange(lists.pageImages);
  status.AppendLine("开始获取CSS背景图片地址，如果网页较大，请耐心等待！");
  lists.pageBackgrounds = TakePageReferences(ScanPageBackgrounds(page, scan), lists);
  prefetchRange(lists.pageBackgrounds);
  status.AppendLine("开始获取SWF文件地址，如果网页较大，请耐心等待！");
  lists.pageFlashMovies = TakePageReferences(ScanFlashMovies(page, scan), lists);
  prefetchRange(lists.pageFlashMovies);
  status.AppendLine("开始获取其它资源地址，如果网页较大，请耐心等待！");
  std::vector<size_t> scriptNames;
  TakeOtherResources(ScanOtherResourcesWithScriptNames(page, scan, scriptNames), scriptNames,
                     lists);
  prefetchRange(lists.pageOtherResources);
  for (ReferenceRange range : lists.pageScriptNames)
    PrefetchFirstGuesses(downloader, AddressesIn(lists.pageReferences, range));
  // Rewriting reads the saved page again. Swapped out: assigning "" would keep the buffer.
  std::string().swap(page);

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
  DownloadAll(downloader, lists.pageReferences, lists.pageImages);
  status.AppendLine("开始下载网页背景图片...");
  DownloadAll(downloader, lists.pageReferences, lists.pageBackgrounds);
  status.AppendLine("开始下载SWF文件...");
  DownloadAll(downloader, lists.pageReferences, lists.pageFlashMovies);
  status.AppendLine("开始下载其它资源文件...");
  DownloadAll(downloader, lists.pageReferences, lists.pageOtherResources);
  for (ReferenceRange range : lists.pageScriptNames)
    DownloadGuesses(run, downloader, AddressesIn(lists.pageReferences, range), "", " ");

  status.AppendLine("开始下载CSS文件内背景图片...");
  std::vector<ResourceList> imagesPerStylesheet(lists.stylesheetList.size());
  for (size_t k = 0; k < lists.stylesheetList.size(); ++k) {
    const FoundReferences images =
        ScanStylesheetImages(lists.stylesheetTexts[k], lists.stylesheetList[k], scan);
    imagesPerStylesheet[k] = AddressesToFetch(images);
    lists.stylesheetImages.AddNew(images);
    // The scan of the next stylesheets waits for nothing: let the fetcher start now.
    PrefetchFirstGuesses(downloader, imagesPerStylesheet[k]);
  }
  for (const ResourceList& images : imagesPerStylesheet)
    DownloadGuesses(run, downloader, images, "", " ");

  DownloadBrowserFiles(run, downloader, lists.pageScripts, lists.pageReferences);
  // The scans are over; the rewriting asks nothing of the matches they recorded (on a page of
  // 500,000 references they hold about 48 MB).
  run.state.seenMatches.Clear();

  SavedPage saved;
  saved.stepping = run.state.stepping;
  saved.baseAddress = run.state.baseAddress;
  saved.pageReferences = std::move(lists.pageReferences);
  saved.stylesheetList = std::move(lists.stylesheetList);
  saved.stylesheetImages = std::move(lists.stylesheetImages);
  saved.stylesheetImports = std::move(lists.stylesheetImports);
  saved.scripts = std::move(lists.scripts);
  saved.scriptImages = std::move(lists.scriptImages);
  saved.pageScriptNames = std::move(lists.pageScriptNames);
  saved.links = std::move(pageLinks.links);
  if (frameLevel < kFrameLevels)
    saved.frames = DownloadFramePages(run, downloader, pageLinks.frames, frameLevel + 1);
  return saved;
}

void RewritePage(RunContext& run, const SavedPage& page) {
  GrabJob& job = page.ownJob ? *page.ownJob : run.job;
  RunContext context{job, run.state, run.status, run.mapping, run.fetcher, run.stop};
  run.state.stepping = page.stepping;
  run.state.baseAddress = page.baseAddress;
  LocalizeSavedFiles(
      context, {page.pageReferences, page.stylesheetList, page.stylesheetImages,
                page.stylesheetImports, page.scripts, page.scriptImages, page.pageScriptNames});
  for (const SavedPage& frame : page.frames) RewritePage(run, frame);
}

void RunResourcePipeline(RunContext& run) {
  const SavedPage page = DownloadPageFiles(run);
  RewritePage(run, page);
  run.status.AppendLine("所有本地化文件完成！");
}

}  // namespace zandrel
