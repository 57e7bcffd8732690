// zandrel-cli: one grab run from the command line, status lines on standard output, the summary
// on standard error, and an exit status that tells how the run went.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/grab_session.h"
#include "app/version.h"
#include "cli/cli_options.h"
#include "cli/console_report.h"
#include "cli/stop_signals.h"
#include "encoding/convert.h"
#include "net/curl_fetcher.h"
#include "net/parallel_fetcher.h"
#include "run/file_io.h"

namespace {

int RunCli(int argc, char** argv) {
  using namespace zandrel;
  // Before any thread starts, so that only the watcher takes the signals.
  StopSignals signals;
  CliOptions options;
  std::string error;
  if (!ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::cerr << "zandrel-cli: " << error << "\n\n" << CliUsage();
    return kExitUsage;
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
  job.pageSavePath = PagePathFor(options.output);
  job.layout = options.layout;
  job.writeMappingLog = options.writeMappingLog;
  job.maxFiles = options.maxFiles;
  job.maxBytes = options.maxBytes;
  if (options.writeMappingLog) {
    // Beside the saved page unless a folder is given.
    job.mappingLogFolder = options.mappingLogDir;
    if (job.mappingLogFolder.empty()) {
      const size_t slash = job.pageSavePath.rfind('/');
      if (slash != std::string::npos) job.mappingLogFolder = job.pageSavePath.substr(0, slash + 1);
    }
    if (!job.mappingLogFolder.empty() && job.mappingLogFolder.back() != '/')
      job.mappingLogFolder += '/';
  }
  // The page's folder is made before the type folders go into it.
  const size_t slash = job.pageSavePath.rfind('/');
  if (slash != std::string::npos) MakeFolders(job.pageSavePath.substr(0, slash + 1));
  if (!StartGrab(job)) {
    std::cerr << kEmptyAddressMessage << "\n";
    return kExitUsage;
  }

  CapturedPage handOver;
  if (!options.sourceFile.empty()) {
    auto source = ReadWholeFile(options.sourceFile);
    if (!source) {
      std::cerr << "zandrel-cli: 无法读取源码文件 " << options.sourceFile << "\n";
      return kExitUsage;
    }
    handOver.sourceIsPageBytes = !IsValidUtf8(*source);
    handOver.capturedSource = std::move(*source);
    handOver.useCapturedSource = true;
  }

  if (!options.cookieFile.empty() && !ReadWholeFile(options.cookieFile)) {
    std::cerr << "zandrel-cli: 无法读取 Cookie 文件 " << options.cookieFile << "\n";
    return kExitUsage;
  }
  CurlFetcherOptions fetchOptions;
  fetchOptions.cookieFile = options.cookieFile;
  std::unique_ptr<Fetcher> fetcher;
  if (options.jobs <= 1)
    fetcher = std::make_unique<CurlFetcher>(fetchOptions);
  else
    fetcher = std::make_unique<ParallelFetcher>(fetchOptions, options.jobs);

  ConsoleReport report(stdout, stderr, options.quiet, ::isatty(STDERR_FILENO) == 1);
  // The run calls the sink on this thread, so the tally it reads is the one after the piece.
  const GrabSession* tally = nullptr;
  GrabSession session([&](std::string_view piece) {
    report.Status(piece, tally->FilesSaved(), tally->FilesFailed());
  });
  tally = &session;
  // A signal that came before this is taken at once, so that run stops at once too.
  signals.Watch([&job, &fetcher] { StopRun(job, *fetcher); });
  const auto started = std::chrono::steady_clock::now();
  const bool pageSaved = session.Run(job, *fetcher, handOver);
  signals.Finish();  // before the fetcher goes
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  report.Finish(session.FilesSaved(), session.FilesFailed(), took.count());
  if (signals.Signalled()) return kExitStopped;
  if (!pageSaved) return kExitPageFailed;
  return session.FilesFailed() == 0 ? kExitSaved : kExitFilesFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Buffers of a megabyte and more (page texts, large bodies) are mapped on their own and go
  // back to the system when freed. With glibc's sliding threshold they land in the heap once
  // the first is freed, and the heap keeps the room of every page-sized copy the run made.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  // Nothing the run throws ends the program unreported.
  try {
    return RunCli(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zandrel-cli: 运行出错：%s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "zandrel-cli: 运行出错！\n");
  }
  return zandrel::kExitPageFailed;
}
