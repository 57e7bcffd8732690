/*
 * Downloads single files for a run and keeps each address's outcome in the run's ledger, so a
 * repeated request is served from the saved file or the stored failure rather than fetched again.
 * Download takes the local name from the ledger when DownloadAs has set proposed_, and from the
 * job's layout otherwise. It tries Reuse, else fetches within the file and byte limits through
 * FetchAndSave, records the outcome and posts a status line. CopyAs writes one more copy of a
 * saved file under a second name. The Prefetch functions pass only addresses not yet dealt with to
 * the fetcher.
 */
#include "pipeline/downloader.h"

#include <algorithm>
#include <exception>
#include <new>

#include "paths/address_parts.h"
#include "paths/local_path.h"
#include "paths/request_address_of.h"
#include "run/file_io.h"
#include "run/run_limits.h"
#include "text/text.h"

namespace zandrel {
void RecordDownload(RunState& state, const std::string& address, const std::string& localPath,
                    const std::string& diskPath, const std::optional<FetchError>& failure) {
  const RequestAddress key = RequestAddressOf(address);
  if (failure) {
    state.ledger.MarkFailed(key, *failure);
    return;
  }
  // The fingerprint is taken from the file as it now is on disk; when it cannot be taken, an empty
  // FileFingerprint is stored.
  const FileFingerprint print = FileFingerprint::Of(diskPath).value_or(FileFingerprint{});
  if (localPath.empty())
    state.ledger.MarkPageSaved(key, diskPath, print);
  else
    state.ledger.MarkSaved(key, localPath, diskPath, print);
}

bool Downloader::Reuse(const RequestAddress& key, std::string& bytes,
                       std::optional<FetchError>& failure) const {
  const DownloadLedger::Entry* entry = run_.state.ledger.Find(key);
  // A NotRequested entry (left out by a budget) counts as never requested, so the caller fetches
  // it now.
  if (!entry || entry->state == DownloadLedger::State::NotRequested) return false;
  if (entry->state == DownloadLedger::State::Failed) {
    failure = entry->error;
    return true;
  }
  // The saved file is trusted only if its fingerprint and then its read-back size still equal what
  // was recorded; otherwise the caller fetches afresh.
  if (FileFingerprint::Of(entry->diskPath) != entry->fingerprint) return false;  // written over
  auto saved = ReadWholeFile(entry->diskPath);
  if (!saved || saved->size() != entry->fingerprint.size) return false;
  bytes = std::move(*saved);
  return true;
}

namespace {

// Fetches and saves one file within the run's limits; nullopt when it was saved (its bytes are
// then in `body`), else why not.
std::optional<FetchError> FetchAndSave(RunContext& run, const std::string& address,
                                       const std::string& diskPath, std::string& body) {
  const GrabJob& job = run.job;
  RunState& state = run.state;
  // The file limit is checked before fetching, so no request goes out once the run has written its
  // maximum.
  if (state.filesWritten >= job.maxFiles)
    return FetchError{FetchError::Kind::OverRunLimit, 0, FileLimitReason(job.maxFiles)};
  FetchResult fetched = run.fetcher.Fetch(address);
  if (!fetched) return std::move(fetched.error());
  // The room left is maxBytes minus min(bytesWritten, maxBytes), which cannot wrap below zero.
  // Example: with maxBytes 100 and 120 written, the room is 0 and any non-empty body is refused.
  if (fetched->size() > job.maxBytes - std::min(state.bytesWritten, job.maxBytes))
    return FetchError{FetchError::Kind::OverRunLimit, 0, ByteLimitReason(job.maxBytes)};
  body = std::move(*fetched);
  auto written = WriteWholeFile(diskPath, body, job.saveFolder);
  if (!written) return WriteFailure(std::move(written.error()));
  // The counters only advance after the write succeeded.
  ++state.filesWritten;
  state.bytesWritten += body.size();
  return {};
}

}  // namespace

Downloaded Downloader::DownloadAs(const std::string& address, const std::string& proposed,
                                  std::string_view prefix, std::string_view separator) {
  // proposed_ holds the name for this call only: Restore's destructor clears it on return or on an
  // exception, so later Download calls use the layout again.
  proposed_ = &proposed;
  struct Restore {
    const std::string*& name;
    ~Restore() { name = nullptr; }
  } restore{proposed_};
  return Download(address, DownloadForm::Plain, prefix, separator);
}

Downloaded Downloader::Download(const std::string& address, DownloadForm form,
                                std::string_view prefix, std::string_view separator) {
  Downloaded result;
  const RequestAddress key = RequestAddressOf(address);
  // After a stop nothing more is fetched, and the files left out get no line: their references
  // keep pointing at the web, as for a failed download.
  auto skipped = [&] {
    run_.state.ledger.MarkFailed(key, FetchError{FetchError::Kind::Cancelled, 0, {}});
    return result;
  };
  if (run_.stop.stop_requested()) return skipped();

  std::string body;
  std::optional<FetchError> failure;
  std::string local;
  try {
    local = proposed_ ? run_.state.ledger.NameFor(key, *proposed_)
                      : LocalPath(address, run_.job, run_.state);
    result.diskPath = DiskPath(run_.job, run_.state, local);
    // Reuse with a stored failure writes nothing and falls through to the failure line. Reuse with
    // bytes writes them only when this name's disk path differs from the recorded one, and
    // RecordDownload then enters the new path.
    if (Reuse(key, body, failure)) {
      // The address's file is already saved: it is written only where it is not (the page
      // itself, named by one of its files).
      const DownloadLedger::Entry& entry = *run_.state.ledger.Find(key);
      if (!failure && result.diskPath != entry.diskPath) {
        MakeHoldingFolder(run_.job, run_.state, local);
        auto written = WriteWholeFile(result.diskPath, body, run_.job.saveFolder);
        if (!written)
          failure = WriteFailure(std::move(written.error()));
        else
          RecordDownload(run_.state, address, local, result.diskPath, std::nullopt);
      }
    } else {
      // A fresh fetch: RecordDownload enters either the saved file or the failure in the ledger.
      MakeHoldingFolder(run_.job, run_.state, local);
      failure = FetchAndSave(run_, address, result.diskPath, body);
      RecordDownload(run_.state, address, local, result.diskPath, failure);
    }
  } catch (const std::bad_alloc&) {
    // Swapping with an empty string releases the body's memory before the failure line is built.
    std::string().swap(body);
    failure = FetchError{FetchError::Kind::OutOfMemory, 0, {}};
  } catch (const std::exception& error) {
    std::string().swap(body);
    failure = FetchError{FetchError::Kind::Other, 0, error.what()};
  }
  // A failure that coincides with a stop is taken for the stop's doing and handled as skipped,
  // with no line.
  if (failure && run_.stop.stop_requested()) return skipped();  // cut off by the stop

  std::string line(prefix);
  line += ForDisplay(run_.state, address);
  line += separator;
  if (failure) {
    line += "下载失败！（" + FetchErrorText(*failure) + "）";
    run_.status.AppendLine(line);
    // Also enters failures that were never recorded, such as those caught as exceptions above.
    run_.state.ledger.MarkFailed(key, *failure);
    return result;
  }
  result.ok = true;
  run_.mapping.AddMapping(ForDisplay(run_.state, address), result.diskPath);
  line += "下载完成！";
  run_.status.AppendLine(line);
  // Only the script and stylesheet forms hand the body back; in the plain form bytes and text stay
  // empty.
  if (form == DownloadForm::Script) result.bytes = std::move(body);
  if (form == DownloadForm::Stylesheet) {
    body.resize(AsText(body).size());  // the text ends at the first zero byte
    result.text = std::move(body);
  }
  return result;
}

bool Downloader::CopyAs(const std::string& address, const std::string& proposed) {
  const RequestAddress key = RequestAddressOf(address);
  const DownloadLedger::Entry* entry = run_.state.ledger.Find(key);
  // Only a Saved entry with a name qualifies; the page itself, saved with an empty name, cannot be
  // copied.
  if (!entry || entry->state != DownloadLedger::State::Saved || entry->name.empty()) return false;
  const std::string& local = proposed;
  if (local == entry->name) return true;
  // The stop and the file limit are checked before the saved file is read back.
  if (run_.stop.stop_requested() || run_.state.filesWritten >= run_.job.maxFiles) return false;
  std::string body;
  std::optional<FetchError> failure;
  if (!Reuse(key, body, failure) || failure) return false;
  // The same byte room as in FetchAndSave, so a copy counts against the run's limits like a
  // download.
  if (body.size() > run_.job.maxBytes - std::min(run_.state.bytesWritten, run_.job.maxBytes))
    return false;
  // The second name is entered in the ledger before the file is written.
  if (!run_.state.ledger.AddSecondName(key, local)) return false;
  const std::string diskPath = DiskPath(run_.job, run_.state, local);
  MakeHoldingFolder(run_.job, run_.state, local);
  if (!WriteWholeFile(diskPath, body, run_.job.saveFolder)) return false;
  ++run_.state.filesWritten;
  run_.state.bytesWritten += body.size();
  run_.mapping.AddMapping(ForDisplay(run_.state, address), diskPath);
  return true;
}

void Downloader::Prefetch(const std::vector<std::string>& addresses) {
  PrefetchEach(addresses.size(), [&](size_t k) { return std::string_view(addresses[k]); });
}

// Unlike Prefetch, the unknown addresses go to the fetcher in one list, not in batches.
void Downloader::PrefetchFirst(const std::vector<std::string>& addresses) {
  std::vector<std::string> unknown;
  for (const std::string& address : addresses)
    if (IsUnknown(address)) unknown.push_back(address);
  if (!unknown.empty()) run_.fetcher.PrefetchFirst(unknown);
}

bool Downloader::IsUnknown(std::string_view address) const {
  // An address the run has dealt with already is reused, never fetched again.
  const DownloadLedger::Entry* entry = run_.state.ledger.Find(RequestAddressOf(address));
  return !entry || entry->state == DownloadLedger::State::NotRequested;
}

void Downloader::Prefetch(const PackedReferences& references, size_t first, size_t last) {
  PrefetchEach(last - first, [&](size_t k) { return references.Address(first + k); });
}

template <typename AddressAt>
void Downloader::PrefetchEach(size_t count, AddressAt addressAt) {
  // Handed over a thousand at a time: the fetcher queues them in the same order, and a page of
  // 500,000 references is not copied whole.
  constexpr size_t kBatch = 1024;
  std::vector<std::string> unknown;
  for (size_t k = 0; k < count; ++k) {
    const std::string_view address = addressAt(k);
    if (IsUnknown(address)) unknown.emplace_back(address);
    // A batch is sent when it is full or at the last index. Example: 2,500 unknown addresses go
    // out as 1,024, 1,024 and 452.
    if (unknown.size() == kBatch || (k + 1 == count && !unknown.empty())) {
      run_.fetcher.Prefetch(unknown);
      unknown.clear();
    }
  }
}

}  // namespace zandrel
