// zandrel-cli: grab runs from the command line, one page or a list of pages, status lines on
// standard output, summaries on standard error, and an exit status that tells how the runs went.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/companion_renderer.h"
#include "app/copy_folder_names.h"
#include "app/grab_runner.h"
#include "app/program_folder.h"
#include "app/version.h"
#include "cli/address_list.h"
#include "cli/cli_options.h"
#include "cli/console_report.h"
#include "cli/stop_signals.h"
#include "net/make_fetcher.h"
#include "run/file_io.h"

namespace {

using namespace zandrel;

// The HTTP client of a run, as the settings ask for it.
std::unique_ptr<Fetcher> MakeCliFetcher(const FetchSettings& settings, std::stop_token stop) {
  return MakeFetcher(settings, stop);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "zandrel-cli: %s（用法见 zandrel-cli --help）\n", message.c_str());
  return kExitUsage;
}

// What the options say of every run; the address and the page save path are each run's own.
RunSettings SettingsFrom(const CliOptions& options) {
  RunSettings settings;
  settings.layout = options.layout;
  settings.writeMappingLog = options.writeMappingLog;
  settings.mappingLogFolder = options.mappingLogDir;
  settings.maxFiles = options.maxFiles;
  settings.maxBytes = options.maxBytes;
  settings.fetch = options.fetch;
  settings.render = options.render;
  settings.renderTimeout = options.renderTimeout;
  return settings;
}

int ExitStatusOf(const RunOutcome& outcome) {
  if (!outcome.pageSaved) return kExitPageFailed;
  return outcome.files.failed == 0 ? kExitSaved : kExitFilesFailed;
}

// The worse of two exit statuses of pages: 1 over 3 over 0.
int Worse(int a, int b) {
  auto rank = [](int status) {
    return status == kExitPageFailed ? 2 : status == kExitFilesFailed ? 1 : 0;
  };
  return rank(a) >= rank(b) ? a : b;
}

// Ends the signal watcher before the runner it stops goes, however the function is left.
struct WatchEnds {
  StopSignals& signals;
  ~WatchEnds() { signals.Finish(); }
};

RunSink SinkFor(ConsoleReport& report) {
  RunSink sink;
  sink.status = [&report](std::string_view piece, const RunTally& tally) {
    report.Status(piece, tally.saved, tally.failed);
  };
  sink.keepStatusText = false;  // shown as it comes
  return sink;
}

int RunOnePage(const CliOptions& options, StopSignals& signals, ConsoleReport& report) {
  RunSettings settings = SettingsFrom(options);
  settings.address = options.address;
  // Without -o the copy goes into a folder named after the page's host.
  settings.pageSavePath = options.output.empty() ? HostFolderName(options.address) + "/index.html"
                                                 : PagePathFor(options.output);
  settings.sourceFile = options.sourceFile;
  // The browser outlives the runner that uses it.
  CompanionRenderer browser(FindCompanion(ExecutableFolder()));
  GrabRunner runner(MakeCliFetcher, SinkFor(report));
  runner.SetRenderer(&browser);
  if (auto prepared = runner.Prepare(settings); !prepared) {
    if (prepared.error().kind == Refusal::Kind::UnreadableSource)
      return UsageError("无法读取源码文件 " + options.sourceFile + "（" +
                        FileErrorText(prepared.error().source) + "）");
    std::fprintf(stderr, "%s\n", kEmptyAddressMessage);
    return kExitUsage;
  }
  // A signal that came before this is taken at once, so the run stops at once too.
  WatchEnds watchEnds{signals};
  signals.Watch([&runner] { runner.Stop(); });
  const RunOutcome outcome = runner.Run();
  signals.Finish();
  report.Finish(outcome.files.saved, outcome.files.failed, outcome.took.count());
  if (signals.Signalled()) return kExitStopped;
  return ExitStatusOf(outcome);
}

int RunList(const CliOptions& options, StopSignals& signals, ConsoleReport& report) {
  const auto list = ReadList(options.inputFile);
  if (!list)
    return UsageError("无法读取网页地址列表 " + options.inputFile + "（" +
                      FileErrorText(list.error()) + "）");
  const std::vector<std::string> addresses = AddressesInList(*list);
  if (addresses.empty()) return UsageError("网页地址列表 " + options.inputFile + " 中没有网页地址");

  std::string folder = options.output;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  RunSettings settings = SettingsFrom(options);
  // The browser outlives the runner that uses it.
  CompanionRenderer browser(FindCompanion(ExecutableFolder()));
  GrabRunner runner(MakeCliFetcher, SinkFor(report));
  runner.SetRenderer(&browser);
  WatchEnds watchEnds{signals};
  signals.Watch([&runner] { runner.Stop(); });

  const auto started = std::chrono::steady_clock::now();
  int worst = kExitSaved;
  size_t pages = 0;
  size_t failedPages = 0;
  RunTally total;
  std::set<std::string> used;  // two lines naming one page still get a folder each
  for (const std::string& address : addresses) {
    if (signals.Signalled()) break;
    ++pages;
    std::string name = PageFolderName(address);
    for (int n = 2; !used.insert(name).second; ++n)
      name = PageFolderName(address) + "-" + std::to_string(n);
    settings.address = address;
    settings.pageSavePath = folder + name + "/index.html";
    if (!runner.Prepare(settings)) {  // no source file with a list: an empty address
      ++failedPages;
      ++total.failed;
      worst = Worse(worst, kExitPageFailed);
      report.FinishWith(PageSummaryLine(address, 0, 1, 0) + "（" + kEmptyAddressMessage + "）");
      continue;
    }
    if (signals.Signalled()) runner.Stop();  // came while the run was prepared
    const RunOutcome outcome = runner.Run();
    report.FinishWith(
        PageSummaryLine(address, outcome.files.saved, outcome.files.failed, outcome.took.count()));
    if (!outcome.pageSaved) ++failedPages;
    total.saved += outcome.files.saved;
    total.failed += outcome.files.failed;
    worst = Worse(worst, ExitStatusOf(outcome));
  }
  signals.Finish();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  report.FinishWith(TotalLine(pages, failedPages, total.saved, total.failed, took.count()));
  if (signals.Signalled()) return kExitStopped;
  return worst;
}

int RunCli(int argc, char** argv) {
  // Before any thread starts, so that only the watcher takes the signals.
  StopSignals signals;
  auto parsed = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed) return UsageError(parsed.error());
  const CliOptions& options = *parsed;
  if (options.help) {
    std::fputs(CliUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zandrel-cli %s\n", kVersionTag);
    return 0;
  }
  if (!options.fetch.cookieFile.empty()) {
    if (auto cookies = ReadWholeFile(options.fetch.cookieFile); !cookies)
      return UsageError("无法读取 Cookie 文件 " + options.fetch.cookieFile + "（" +
                        FileErrorText(cookies.error()) + "）");
  }

  ConsoleReport report(stdout, stderr, options.quiet, ::isatty(STDERR_FILENO) == 1);
  if (!options.inputFile.empty()) return RunList(options, signals, report);
  return RunOnePage(options, signals, report);
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing the run throws ends the program unreported.
  int status = kExitPageFailed;
  try {
    status = RunCli(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zandrel-cli: 运行出错：%s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "zandrel-cli: 运行出错！\n");
  }
  return status;
}
