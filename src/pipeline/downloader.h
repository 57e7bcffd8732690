// Downloading one file of a run: fetch, save under SaveFolder, record, report.
//
// Within a run an address is requested once (addresses are compared as their requests go out,
// see RequestAddressOf). A second download of an address that was saved reads the saved file
// back (files are rewritten only after every download) and is reported again as before; a second
// download of an address that failed fails again with the same reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run/run_context.h"
#include "scan/found_reference.h"

namespace zandrel {

enum class DownloadForm {
  Plain,       // the bytes are saved as they came
  Script,      // the bytes are kept for the script step
  Stylesheet,  // the saved text is kept for the stylesheet scans
};

struct Downloaded {
  bool ok = false;
  std::string diskPath;  // where the file was (or would have been) saved
  std::string bytes;     // the script's bytes (script form)
  std::string text;      // the stylesheet's text up to its first zero byte (stylesheet form)
};

class Downloader {
 public:
  explicit Downloader(RunContext& run) : run_(run) {}

  // Saves the file of an absolute address and posts its line: prefix + address + separator +
  // "下载完成！", or "下载失败！（reason）" when nothing usable arrived or the file is beyond the
  // run's limits (then no file is written and nothing is recorded). Once the run is stopped it
  // fetches nothing and posts no line; the file counts as failed.
  Downloaded Download(const std::string& address, DownloadForm form, std::string_view prefix,
                      std::string_view separator);

  // As Download (plain form), the file saved under `proposed` whatever the job's layout (a path
  // where a script of the page looks for it: from the page's folder, beside the script), or the
  // name the ledger gives for it (DownloadLedger::NameFor).
  Downloaded DownloadAs(const std::string& address, const std::string& proposed,
                        std::string_view prefix, std::string_view separator);

  // For an address saved under the name its layout gives: a copy of its file under `proposed` as
  // well, where a script of the page looks for it, within the run's limits. Nothing is fetched and
  // no line is posted; the copy goes into the mapping log and the ledger records the second name.
  // True when the file is there (or is the saved file itself).
  bool CopyAs(const std::string& address, const std::string& proposed);

  // Addresses that will (or, found by looking ahead, may) be downloaded soon, in order.
  void Prefetch(const std::vector<std::string>& addresses);
  // Addresses the run needs before those announced already: a stylesheet's imports.
  void PrefetchFirst(const std::vector<std::string>& addresses);
  // The same for the addresses of references [first, last).
  void Prefetch(const PackedReferences& references, size_t first, size_t last);

 private:
  // Whether the address is new to the run (or was left out by a budget): to be fetched.
  bool IsUnknown(std::string_view address) const;
  // Prefetch of addressAt(0) .. addressAt(count - 1).
  template <typename AddressAt>
  void PrefetchEach(size_t count, AddressAt addressAt);

  // For an address requested before in the run: its bytes (or why it failed); false when it was
  // not, or when its saved file no longer holds them.
  bool Reuse(const RequestAddress& key, std::string& bytes,
             std::optional<FetchError>& failure) const;

  RunContext& run_;
  const std::string* proposed_ = nullptr;  // DownloadAs is under way with this name
};

// Enters an address in the run's ledger: saved at `diskPath` under the name `localPath` ("" for
// the page itself, which has no name of the run), or failed for `failure`.
void RecordDownload(RunState& state, const std::string& address, const std::string& localPath,
                    const std::string& diskPath, const std::optional<FetchError>& failure);

}  // namespace zandrel
