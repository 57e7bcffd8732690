#include "pipeline/downloader.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <new>

#include "paths/address_parts.h"
#include "paths/local_path.h"
#include "paths/request_address.h"
#include "run/file_io.h"
#include "run/run_limits.h"
#include "text/text.h"

namespace zandrel {
namespace {

// What tells that a file is still the one the run wrote: its size, its inode and the time it was
// last written, to the nanosecond. 0 when it cannot be read.
std::uint64_t CheckOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return 0;
  std::uint64_t check = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000007u +
                        static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
  check = check * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(info.st_ino);
  return check * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

void RecordDownload(RunState& state, const std::string& address, const std::string& diskPath,
                    std::string_view bytes, const std::optional<FetchError>& failure) {
  DownloadRecord& record = state.downloads[RequestAddressOf(address).Text()];
  record.ok = !failure;
  record.error = failure.value_or(FetchError{});
  record.diskPath = record.ok ? diskPath : std::string();
  record.size = record.ok ? bytes.size() : 0;
  record.check = record.ok ? CheckOf(diskPath) : 0;
}

bool Downloader::Reuse(const std::string& key, std::string& bytes,
                       std::optional<FetchError>& failure) const {
  const auto it = run_.state.downloads.find(key);
  if (it == run_.state.downloads.end()) return false;
  const DownloadRecord& record = it->second;
  if (!record.ok) {
    failure = record.error;
    return true;
  }
  if (const auto original = originals_.find(key); original != originals_.end()) {
    bytes = original->second;
    return true;
  }
  if (CheckOf(record.diskPath) != record.check) return false;  // written over since
  auto saved = ReadWholeFile(record.diskPath);
  if (!saved || saved->size() != record.size) return false;
  bytes = std::move(*saved);
  return true;
}

namespace {

// Fetches and saves one file within the run's limits; nullopt when it was saved, else why not.
std::optional<FetchError> FetchAndSave(RunContext& run, const std::string& address,
                                       const std::string& diskPath, FetchResult& fetched) {
  const GrabJob& job = run.job;
  RunState& state = run.state;
  if (state.filesWritten >= job.maxFiles)
    return FetchError{FetchError::Kind::OverRunLimit, 0, FileLimitReason(job.maxFiles)};
  fetched = run.fetcher.Fetch(address);
  if (!fetched.ok) return fetched.error;
  if (fetched.body.size() > job.maxBytes - std::min(state.bytesWritten, job.maxBytes)) {
    std::string().swap(fetched.body);
    return FetchError{FetchError::Kind::OverRunLimit, 0, ByteLimitReason(job.maxBytes)};
  }
  std::string failure = WriteWholeFile(diskPath, fetched.body, job.saveFolder);
  if (!failure.empty()) return FetchError{FetchError::Kind::WriteFailed, 0, std::move(failure)};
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

  std::string body;
  std::optional<FetchError> failure;
  std::string local;
  try {
    local = LocalPath(address, run_.job, run_.state);
    result.diskPath = DiskPath(run_.job, run_.state, local);
    const std::string key = RequestAddressOf(address).Text();
    if (Reuse(key, body, failure)) {
      const DownloadRecord& record = run_.state.downloads.at(key);
      // The address's file is already saved (and may have been rewritten since, as a script's
      // is): it is written only where it is not.
      if (!failure && result.diskPath != record.diskPath) {
        std::string written = WriteWholeFile(result.diskPath, body, run_.job.saveFolder);
        if (!written.empty())
          failure = FetchError{FetchError::Kind::WriteFailed, 0, std::move(written)};
      }
    } else {
      FetchResult fetched;
      failure = FetchAndSave(run_, address, result.diskPath, fetched);
      body = std::move(fetched.body);
      originals_.erase(key);
      RecordDownload(run_.state, address, result.diskPath, body, failure);
    }
  } catch (const std::bad_alloc&) {
    std::string().swap(body);
    failure = FetchError{FetchError::Kind::OutOfMemory, 0, {}};
  } catch (const std::exception& error) {
    std::string().swap(body);
    failure = FetchError{FetchError::Kind::Other, 0, error.what()};
  }
  if (failure && run_.job.stopRequested.load()) return skipped();  // cut off by the stop

  std::string line(prefix);
  line += ForDisplay(run_.state, address);
  line += separator;
  if (failure) {
    line += "下载失败！（" + FetchErrorText(*failure) + "）";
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
  if (form == DownloadForm::Script) result.bytes = std::move(body);
  if (form == DownloadForm::Stylesheet) result.text = std::string(AsText(body));
  return result;
}

void Downloader::KeepOriginal(const std::string& address, std::string bytes) {
  originals_[RequestAddressOf(address).Text()] = std::move(bytes);
}

void Downloader::Prefetch(const std::vector<std::string>& addresses) {
  if (!addresses.empty()) run_.fetcher.Prefetch(addresses);
}

void Downloader::Hint(const std::vector<std::string>& addresses) {
  if (!addresses.empty()) run_.fetcher.Hint(addresses);
}

}  // namespace zandrel
