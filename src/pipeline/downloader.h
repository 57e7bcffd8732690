// Downloading one file of a run: fetch, save under SaveFolder, record, report.
#pragma once

#include <string>
#include <string_view>

#include "run/run_context.h"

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

  // Addresses that will be downloaded soon, in order.
  void Prefetch(const std::vector<std::string>& addresses);
  // Addresses that may be downloaded later.
  void Hint(const std::vector<std::string>& addresses);

 private:
  RunContext& run_;
};

}  // namespace zandrel
