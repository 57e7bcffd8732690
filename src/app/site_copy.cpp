#include "app/site_copy.h"

#include <deque>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "app/render_step.h"
#include "app/run_grab.h"
#include "encoding/charset.h"
#include "paths/address.h"
#include "paths/address_parts.h"
#include "paths/local_path.h"
#include "paths/page_path.h"
#include "paths/request_address_of.h"
#include "paths/robots_rules.h"
#include "pipeline/page_download.h"
#include "pipeline/resource_pipeline.h"
#include "text/ascii.h"
#include "text/text.h"

namespace zandrel {
namespace {

// Extensions of files that are no page: a link to one is not asked for (a PDF or an archive may be
// large, and it would not be copied anyway).
bool NamesAFile(std::string_view path) {
  static constexpr std::string_view kFiles[] = {
      "pdf", "zip",  "rar", "7z",   "gz",    "tgz",  "bz2", "xz",   "tar", "exe",  "msi",  "dmg",
      "iso", "apk",  "deb", "rpm",  "doc",   "docx", "xls", "xlsx", "ppt", "pptx", "odt",  "ods",
      "jpg", "jpeg", "png", "gif",  "webp",  "svg",  "ico", "bmp",  "tif", "tiff", "mp3",  "mp4",
      "m4a", "avi",  "mov", "wmv",  "flv",   "webm", "ogg", "wav",  "css", "js",   "json", "xml",
      "txt", "csv",  "swf", "woff", "woff2", "ttf",  "otf", "eot"};
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = AsciiLower(name.substr(dot + 1));
  for (std::string_view file : kFiles)
    if (extension == file) return true;
  return false;
}

class SiteCopy {
 public:
  SiteCopy(RunContext& run, const RenderPlan& render, const SiteSettings& site,
           std::vector<CopiedPage>& pages)
      : run_(run),
        render_(render),
        site_(site),
        copied_(pages),
        start_(RequestAddressOf(run.job.pageAddress)),
        startFolder_(RequestAddressOf(run.job.pageDirectoryAddress)) {}

  void Run() {
    seen_.insert(start_);
    copied_.push_back({run_.job.pageAddress, run_.job.pageSavePath});
    // robots.txt is read before the first linked page is queued: asked for now, it arrives while
    // the start page's files download instead of after them.
    if (site_.readRobots && run_.fetcher.FetchesAhead()) run_.fetcher.Prefetch({RobotsAddress()});
    pages_.push_back(DownloadPageFiles(run_));
    Enqueue(pages_.front().links, 1);
    size_t tried = 1;  // pages asked for, the start page included
    while (!queue_.empty() && !run_.stop.stop_requested()) {
      const Linked next = std::move(queue_.front());
      queue_.pop_front();
      if (tried >= site_.maxPages) {
        run_.status.AppendLine(PageLimitLine(site_.maxPages));
        break;
      }
      if (CopyPage(next, tried + 1)) ++tried;
    }
    // A folder's address and its index page's are one page: a link by either spelling leads to
    // the file of the one that was copied.
    std::vector<std::pair<RequestAddress, std::string>> twins;
    for (const auto& [address, name] : run_.state.pageNames)
      if (std::optional<RequestAddress> twin = IndexTwin(address)) twins.emplace_back(*twin, name);
    for (auto& [twin, name] : twins) run_.state.pageNames.try_emplace(twin, std::move(name));
    for (const SavedPage& page : pages_) RewritePage(run_, page);
    run_.status.AppendLine("所有本地化文件完成！");
    const size_t files = run_.state.FilesSaved();
    run_.status.AppendLine("网站复制完成：网页 " + std::to_string(copied_.size()) + " 个，文件 " +
                           std::to_string(files > copied_.size() ? files - copied_.size() : 0) +
                           " 个，失败 " + std::to_string(run_.state.FilesFailed()) + " 个");
  }

 private:
  struct Linked {
    std::string address;  // without its fragment
    int level = 1;
  };

  // Queues the links of a page that may be pages of the copy, each request address once, and
  // announces them to the fetcher, so that they download side by side while the pages before them
  // are copied instead of one after another. Only pages robots.txt allows are announced, and no
  // more than the page limit can take.
  void Enqueue(const std::vector<std::string>& links, int level) {
    if (level > site_.level) return;
    std::vector<std::string> ahead;
    for (const std::string& link : links) {
      const AddressParts parts = SplitAddress(link);
      std::string address =
          link.substr(0, parts.pathStart + parts.path.size() + parts.query.size());
      if (!HasWebScheme(address) || !SameSite(address, run_.job.pageAddress)) continue;
      const RequestAddress key = RequestAddressOf(address);
      if (!site_.includeParent && !key.Text().starts_with(startFolder_.Text())) continue;
      if (NamesAFile(SplitAddress(key.Text()).path)) continue;
      // A folder's address and its index page's are one page, copied by the spelling met first.
      if (const std::optional<RequestAddress> twin = IndexTwin(key); twin && seen_.contains(*twin))
        continue;
      if (!seen_.insert(key).second) continue;
      if (!RobotsAllow(address)) continue;
      if (announced_ + 1 < site_.maxPages) {
        ahead.push_back(address);
        ++announced_;
      }
      queue_.push_back({std::move(address), level});
    }
    if (!ahead.empty() && run_.fetcher.FetchesAhead()) run_.fetcher.Prefetch(ahead);
  }

  // The other spelling of a folder's index page: "a/" for "a/index.html" and the other way
  // round; none for any other address, or one with a query.
  static std::optional<RequestAddress> IndexTwin(const RequestAddress& key) {
    const std::string& text = key.Text();
    const AddressParts parts = SplitAddress(text);
    if (!parts.query.empty() || parts.path.empty()) return std::nullopt;
    constexpr std::string_view kIndex = "index.html";
    if (parts.path.back() == '/') return RequestAddressOf(text + std::string(kIndex));
    const std::string_view path = parts.path;
    if (path.size() > kIndex.size() && path.ends_with(kIndex) &&
        path[path.size() - kIndex.size() - 1] == '/')
      return RequestAddressOf(text.substr(0, text.size() - kIndex.size()));
    return std::nullopt;
  }

  std::string RobotsAddress() const {
    const AddressParts start = SplitAddress(start_.Text());
    return std::string(start.scheme) + "://" + std::string(start.host) + "/robots.txt";
  }

  // Whether the site's robots.txt lets the program fetch the page; read at the first page.
  bool RobotsAllow(const std::string& address) {
    if (!site_.readRobots) return true;
    if (!robots_) {
      FetchResult fetched = run_.fetcher.Fetch(RobotsAddress());
      robots_ = fetched ? RobotsRules::Parse(*fetched, site_.userAgent) : RobotsRules();
    }
    const RequestAddress key = RequestAddressOf(address);
    const AddressParts parts = SplitAddress(key.Text());
    return robots_->Allows(key.Text().substr(parts.pathStart));
  }

  // Copies one linked page as the page numbered `number`. False when it is no page of the copy
  // (it answered with something else, or from another site), so no number was used.
  bool CopyPage(const Linked& linked, size_t number) {
    const std::string& address = linked.address;
    const RequestAddress key = RequestAddressOf(address);
    StatusLog& status = run_.status;
    if (run_.state.pageNames.contains(key)) return false;  // a frame's document, copied already
    PageFetchResult fetched = run_.fetcher.FetchPage(address);
    if (run_.stop.stop_requested()) return false;
    if (fetched && (!SameSite(fetched->finalAddress, address) || !IsPageType(fetched->contentType)))
      return false;
    const std::string shown = ForDisplay(run_.state, address);
    status.AppendLine("开始下载第 " + std::to_string(number) + " 个网页：" + shown);
    std::unique_ptr<GrabJob> job =
        JobForPage(run_.job, fetched ? fetched->finalAddress : address, "");
    RunContext page{*job, run_.state, status, run_.mapping, run_.fetcher, run_.stop};
    const std::optional<RenderedPage> rendered =
        fetched ? RenderBeforePage(page, render_) : std::nullopt;
    status.AppendLine("开始下载网页： " + shown);
    std::optional<FetchError> failure;
    std::string bytes;
    if (!fetched) {
      failure = std::move(fetched.error());
      run_.state.ledger.MarkFailed(key, *failure);
    } else {
      const bool snapshot = rendered && render_.request.mode == RenderMode::Snapshot;
      bytes = snapshot ? PageBytesOfDocument(rendered->document) : std::move(fetched->body);
      const std::string name = PagePath(address, run_.job.pageDirectoryAddress, run_.state);
      job->pageSavePath = DiskPath(run_.job, run_.state, name);
      failure = SaveFetchedFile(page, address, name, bytes, true);
    }
    if (failure) {
      status.AppendLine("下载网页： " + shown + " 失败！（" + FetchErrorText(*failure) + "）");
      return true;
    }
    status.AppendLine("下载网页： " + shown + " 完成！");
    status.AppendLine("开始下载其它网页文件：");
    run_.state.StartPage(SteppingFor(AsText(bytes)));
    std::string().swap(bytes);
    if (rendered) HandRenderToRun(page, *rendered);
    copied_.push_back({address, job->pageSavePath});
    SavedPage saved = DownloadPageFiles(page);
    saved.ownJob = std::move(job);
    Enqueue(saved.links, linked.level + 1);
    pages_.push_back(std::move(saved));
    return true;
  }

  RunContext& run_;
  const RenderPlan& render_;
  const SiteSettings& site_;
  std::vector<CopiedPage>& copied_;
  const RequestAddress start_;
  const RequestAddress startFolder_;
  std::set<RequestAddress> seen_;
  std::deque<Linked> queue_;
  size_t announced_ = 0;  // linked pages announced to the fetcher
  std::optional<RobotsRules> robots_;
  std::vector<SavedPage> pages_;
};

}  // namespace

std::string PageLimitLine(std::size_t maxPages) {
  return "已达网页数上限 " + std::to_string(maxPages) + "，其余网页未下载";
}

void CopySite(RunContext& run, const RenderPlan& render, const SiteSettings& site,
              std::vector<CopiedPage>& pages) {
  SiteCopy(run, render, site, pages).Run();
}

}  // namespace zandrel
