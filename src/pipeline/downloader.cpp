#include "pipeline/downloader.h"

#include "paths/local_path.h"
#include "run/file_io.h"
#include "text/text.h"

namespace zandrel {

Downloaded Downloader::Download(const std::string& address, DownloadForm form,
                                std::string_view prefix, std::string_view separator) {
  Downloaded result;
  const std::string local = LocalPath(address, run_.job, run_.state);
  result.diskPath = DiskPath(run_.job, run_.state, local);
  FetchResult fetched = run_.fetcher.Fetch(address);
  std::string failure = fetched.ok ? std::string() : fetched.reason;
  if (failure.empty()) failure = WriteWholeFile(result.diskPath, fetched.body);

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
