// The one record of what became of each file a run asked for, keyed by its request address:
// saved (under the one name it was given, with where its bytes are and how to tell they are still
// there), failed (with why), or not requested at all. It gives the names: a name, once given, is
// never given to another address in the run ("css/style.css", then "css/style-2.css").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "run/fetch_error.h"
#include "run/request_address.h"

namespace zandrel {

// What tells that a file on disk is still the one the run wrote: its size, its inode and the time
// it was last written, to the nanosecond.
struct FileFingerprint {
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
  std::int64_t writtenNs = 0;

  // The file's fingerprint now; nullopt when it cannot be read.
  static std::optional<FileFingerprint> Of(const std::string& path);

  friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

class DownloadLedger {
 public:
  enum class State {
    Saved,         // its bytes are on disk
    Failed,        // nothing usable was saved (error says why)
    NotRequested,  // the run decided not to ask for it; references treat it as failed
  };

  struct Entry {
    State state = State::Failed;
    // The name it was given: a "/"-separated path under the save folder. Empty for the page
    // itself until a reference of the page saves it under a name of its own.
    std::string name;
    std::string diskPath;  // where its bytes are (Saved)
    FileFingerprint fingerprint;
    FetchError error;  // why it failed (Failed)
  };

  // The entry of an address, or nullptr when the run has not dealt with it.
  const Entry* Find(const RequestAddress& address) const;

  // The name a file of the address is saved under: the name it was given, else `proposed` when no
  // other address has that name, else `proposed` with "-2", "-3", ... before its extension.
  // Records nothing.
  std::string NameFor(const RequestAddress& address, const std::string& proposed) const;

  // The address's file is saved at `diskPath` under `name` (which NameFor gave). An address that
  // has a name keeps it; where and what its file is are updated.
  void MarkSaved(const RequestAddress& address, const std::string& name, std::string diskPath,
                 const FileFingerprint& fingerprint);
  // A saved address's file is also at `name` (a copy where a script of the page looks for it):
  // the name is the address's from now on, so no other address is given it; the entry keeps the
  // name it has, the one its references are rewritten to. False, and nothing recorded, when the
  // address is not saved under a name or another address has `name`.
  bool AddSecondName(const RequestAddress& address, const std::string& name);

  // The page itself is saved at `diskPath`: its bytes can be reused, but it is no named file of
  // the run and is not counted here.
  void MarkPageSaved(const RequestAddress& address, std::string diskPath,
                     const FileFingerprint& fingerprint);
  // The page itself has `name` under the save folder: no other address is given it.
  void ReservePageName(const RequestAddress& address, const std::string& name);
  // Nothing usable was saved for the address. An address that was saved stays saved.
  void MarkFailed(const RequestAddress& address, FetchError error);
  // The address is left out of the run. Ignored for an address already saved or failed.
  void MarkNotRequested(const RequestAddress& address);

  // Request addresses saved under a name, and failed ones.
  size_t FilesSaved() const { return saved_; }
  size_t FilesFailed() const { return failed_; }

  void Clear();

 private:
  // Counts the entry in (+1) or out (-1) of the tally.
  void Count(const Entry& entry, int delta);
  // The address's entry, taken out of the tally while it changes (a new one is Failed, uncounted).
  Entry& Uncounted(const RequestAddress& address);

  std::unordered_map<RequestAddress, Entry> entries_;
  // Each given name with the address it belongs to.
  std::unordered_map<std::string, RequestAddress> owners_;
  size_t saved_ = 0;
  size_t failed_ = 0;
};

// The name with "-N" before the extension of its last path component ("css/a.css" ->
// "css/a-2.css"); a leading "." of a name does not start an extension.
std::string NumberedName(const std::string& path, int number);

}  // namespace zandrel
