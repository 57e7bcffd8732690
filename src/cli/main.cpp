// zandrel-cli: one grab run from the command line, status lines on standard output.
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/grab_session.h"
#include "app/program_folder.h"
#include "app/version.h"
#include "cli/cli_options.h"
#include "cli/stop_signals.h"
#include "encoding/convert.h"
#include "net/curl_fetcher.h"
#include "net/parallel_fetcher.h"
#include "run/file_io.h"

namespace {

// Status text with CR LF line ends, printed with LF.
void PrintStatus(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

// The exit status of a run stopped by SIGINT or SIGTERM.
constexpr int kStoppedExitStatus = 130;

int RunCli(int argc, char** argv) {
  using namespace zandrel;
  // Before any thread starts, so that only the watcher takes the signals.
  StopSignals signals;
  CliOptions options;
  std::string error;
  if (!ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::cerr << "zandrel-cli: " << error << "\n\n" << CliUsage();
    return 2;
  }
  if (options.help) {
    std::cout << CliUsage();
    return 0;
  }
  if (options.version) {
    std::cout << "zandrel-cli " << kVersionTag << "\n";
    return 0;
  }

  GrabJob job;
  job.pageAddress = options.address;
  job.pageSavePath = options.output;
  job.layout = options.layout;
  job.writeMappingLog = options.writeMappingLog;
  job.maxFiles = options.maxFiles;
  job.maxBytes = options.maxBytes;
  if (options.writeMappingLog) {
    job.mappingLogFolder = options.mappingLogDir.empty() ? ProgramFolder() : options.mappingLogDir;
    if (!job.mappingLogFolder.empty() && job.mappingLogFolder.back() != '/')
      job.mappingLogFolder += '/';
  }
  // The page's folder is made before the type folders go into it.
  const size_t slash = job.pageSavePath.rfind('/');
  if (slash != std::string::npos) MakeFolders(job.pageSavePath.substr(0, slash + 1));
  if (!StartGrab(job)) {
    std::cerr << kEmptyAddressMessage << "\n";
    return 2;
  }

  CapturedPage handOver;
  if (!options.sourceFile.empty()) {
    auto source = ReadWholeFile(options.sourceFile);
    if (!source) {
      std::cerr << "zandrel-cli: 无法读取源码文件 " << options.sourceFile << "\n";
      return 2;
    }
    handOver.sourceIsPageBytes = !IsValidUtf8(*source);
    handOver.capturedSource = std::move(*source);
    handOver.useCapturedSource = true;
  }

  if (!options.cookieFile.empty() && !ReadWholeFile(options.cookieFile)) {
    std::cerr << "zandrel-cli: 无法读取 Cookie 文件 " << options.cookieFile << "\n";
    return 2;
  }
  CurlFetcherOptions fetchOptions;
  fetchOptions.cookieFile = options.cookieFile;
  std::unique_ptr<Fetcher> fetcher;
  if (options.jobs <= 1)
    fetcher = std::make_unique<CurlFetcher>(fetchOptions);
  else
    fetcher = std::make_unique<ParallelFetcher>(fetchOptions, options.jobs);

  // A signal that came before this is taken at once, so that run stops at once too.
  signals.Watch([&job, &fetcher] { StopRun(job, *fetcher); });
  GrabSession session(PrintStatus);
  const bool saved = session.Run(job, *fetcher, handOver);
  signals.Finish();  // before the fetcher goes
  if (signals.Signalled()) return kStoppedExitStatus;
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing the run throws ends the program unreported.
  try {
    return RunCli(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zandrel-cli: 运行出错：%s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "zandrel-cli: 运行出错！\n");
  }
  return 1;
}
