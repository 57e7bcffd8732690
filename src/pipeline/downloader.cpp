#include "pipeline/downloader.h"

#include <algorithm>
#include <exception>
#include <new>

#include "paths/local_path.h"
#include "run/file_io.h"
#include "run/run_limits.h"
#include "text/text.h"

namespace zandrel {

namespace {

// Fetches and saves one file within the run's limits; "" when it was saved, else the reason.
std::string FetchAndSave(RunContext& run, const std::string& address, const std::string& diskPath,
                         FetchResult& fetched) {
  const GrabJob& job = run.job;
  RunState& state = run.state;
  if (state.filesWritten >= job.maxFiles) return FileLimitReason(job.maxFiles);
  fetched = run.fetcher.Fetch(address);
  if (!fetched.ok) return fetched.reason;
  if (fetched.body.size() > job.maxBytes - std::min(state.bytesWritten, job.maxBytes)) {
    fetched.body = std::string();
    return ByteLimitReason(job.maxBytes);
  }
  std::string failure = WriteWholeFile(diskPath, fetched.body, job.saveFolder);
  if (!failure.empty()) return failure;
  ++state.filesWritten;
  state.bytesWritten += fetched.body.size();
  return {};
}

}  // namespace

Downloaded Downloader::Download(const std::string& address, DownloadForm form,
                                std::string_view prefix, std::string_view separator) {
  Downloaded result;
  // After a stop nothing more is fetched, and the files left out get no line: their references
  // keep pointing at the web, as for a failed download.
  auto skipped = [&] {
    if (!run_.state.savedDownloads.count(address)) run_.state.failedDownloads.insert(address);
    return result;
  };
  if (run_.job.stopRequested.load()) return skipped();

  FetchResult fetched;
  std::string failure;
  std::string local;
  try {
    local = LocalPath(address, run_.job, run_.state);
    result.diskPath = DiskPath(run_.job, run_.state, local);
    failure = FetchAndSave(run_, address, result.diskPath, fetched);
  } catch (const std::bad_alloc&) {
    fetched = FetchResult();
    failure = "内存不足";
  } catch (const std::exception& error) {
    fetched = FetchResult();
    failure = std::string("下载失败：") + error.what();
  }
  if (!failure.empty() && run_.job.stopRequested.load()) return skipped();  // cut off by the stop

  std::string line(prefix);
  line += ForDisplay(run_.state, address);
  line += separator;
  if (!failure.empty()) {
    line += "下载失败！（" + failure + "）";
    run_.status.AppendLine(line);
    if (!run_.state.savedDownloads.count(address)) run_.state.failedDownloads.insert(address);
    return result;
  }
  result.ok = true;
  GiveLocalName(address, local, run_.state);
  run_.state.savedDownloads.insert(address);
  run_.state.failedDownloads.erase(address);
  run_.mapping.AddMapping(ForDisplay(run_.state, address), result.diskPath);
  line += "下载完成！";
  run_.status.AppendLine(line);
  if (form == DownloadForm::Script) result.bytes = std::move(fetched.body);
  if (form == DownloadForm::Stylesheet) result.text = std::string(AsText(fetched.body));
  return result;
}

void Downloader::Prefetch(const std::vector<std::string>& addresses) {
  if (!addresses.empty()) run_.fetcher.Prefetch(addresses);
}

void Downloader::Hint(const std::vector<std::string>& addresses) {
  if (!addresses.empty()) run_.fetcher.Hint(addresses);
}

}  // namespace zandrel
