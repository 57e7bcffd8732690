/*
 * Keeps one Entry per request address, a map from each given name to the address that owns it, and
 * running counts of named saved and failed entries. The Mark methods that change an entry take it
 * out of the counts through Uncounted, edit it, then add it back with Count, so the counts follow
 * the entries' current states. NameFor only reads the maps.
 */
#include "run/download_ledger.h"

#include <sys/stat.h>

namespace zandrel {

std::optional<FileFingerprint> FileFingerprint::Of(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  FileFingerprint print;
  print.size = static_cast<std::uint64_t>(info.st_size);
  print.inode = static_cast<std::uint64_t>(info.st_ino);
  // stat follows a symbolic link, so the fingerprint is of the file it points to; seconds and
  // nanoseconds are joined into one count.
  print.writtenNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                    static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return print;
}

std::string NumberedName(const std::string& path, int number) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  // A dot at or before the start of the last component lies in a folder name or begins a hidden
  // name, so the number goes at the end: "css.d/file" gives "css.d/file-2", ".htaccess" gives
  // ".htaccess-2".
  if (dot == std::string::npos || dot <= nameStart) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
}

const DownloadLedger::Entry* DownloadLedger::Find(const RequestAddress& address) const {
  const auto it = entries_.find(address);
  return it == entries_.end() ? nullptr : &it->second;
}

std::string DownloadLedger::NameFor(const RequestAddress& address,
                                    const std::string& proposed) const {
  if (const Entry* entry = Find(address); entry && !entry->name.empty()) return entry->name;
  auto isFree = [&](const std::string& candidate) {
    const auto owner = owners_.find(candidate);
    // A name this address owns already counts as free, so asking again for the same address gives
    // the same name.
    return owner == owners_.end() || owner->second == address;
  };
  if (isFree(proposed)) return proposed;
  // Each number is tried once and the names taken are finite, so a free one comes.
  for (int number = 2;; ++number) {
    std::string numbered = NumberedName(proposed, number);
    if (isFree(numbered)) return numbered;
  }
}

void DownloadLedger::Count(const Entry& entry, int delta) {
  // A delta of -1 becomes SIZE_MAX, and unsigned addition of it wraps round to a subtraction of
  // one.
  const auto change = static_cast<size_t>(delta);  // wraps as -1 adds
  // Only saved entries with a name are counted, so a page saved by MarkPageSaved alone stays out
  // of FilesSaved; NotRequested entries count in neither.
  if (entry.state == State::Saved && !entry.name.empty()) saved_ += change;
  if (entry.state == State::Failed) failed_ += change;
}

DownloadLedger::Entry& DownloadLedger::Uncounted(const RequestAddress& address) {
  auto [it, added] = entries_.try_emplace(address);
  // A new entry starts Failed but was never counted, so only an existing one is subtracted.
  if (!added) Count(it->second, -1);
  return it->second;
}

void DownloadLedger::MarkSaved(const RequestAddress& address, const std::string& name,
                               std::string diskPath, const FileFingerprint& fingerprint) {
  Entry& entry = Uncounted(address);
  // A second save keeps the first name; the name passed then is not recorded.
  if (entry.name.empty()) {
    entry.name = name;
    owners_.emplace(name, address);
  }
  entry.state = State::Saved;
  entry.diskPath = std::move(diskPath);
  entry.fingerprint = fingerprint;
  // A failure recorded earlier is cleared.
  entry.error = FetchError{};
  Count(entry, +1);
}

bool DownloadLedger::AddSecondName(const RequestAddress& address, const std::string& name) {
  const Entry* entry = Find(address);
  if (!entry || entry->state != State::Saved || entry->name.empty()) return false;
  const auto [owner, added] = owners_.emplace(name, address);
  // True also when the address already owns the name; false when another address does.
  return added || owner->second == address;
}

void DownloadLedger::ReservePageName(const RequestAddress& address, const std::string& name) {
  owners_.emplace(name, address);
}

void DownloadLedger::MarkPageSaved(const RequestAddress& address, std::string diskPath,
                                   const FileFingerprint& fingerprint) {
  Entry& entry = Uncounted(address);
  entry.state = State::Saved;
  entry.diskPath = std::move(diskPath);
  entry.fingerprint = fingerprint;
  // Count adds it only if an earlier MarkSaved gave the entry a name.
  Count(entry, +1);
}

void DownloadLedger::MarkFailed(const RequestAddress& address, FetchError error) {
  if (const Entry* known = Find(address); known && known->state == State::Saved) return;
  Entry& entry = Uncounted(address);
  entry.state = State::Failed;
  entry.error = std::move(error);
  Count(entry, +1);
}

void DownloadLedger::MarkNotRequested(const RequestAddress& address) {
  auto [it, added] = entries_.try_emplace(address);
  // An existing entry of any state is left as it is.
  if (added) it->second.state = State::NotRequested;
}

void DownloadLedger::Clear() {
  entries_.clear();
  owners_.clear();
  saved_ = 0;
  failed_ = 0;
}

}  // namespace zandrel
