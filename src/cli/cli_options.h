// The command line of zandrel-cli.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/page_renderer.h"
#include "run/fetch_settings.h"
#include "run/grab_job.h"
#include "run/result.h"
#include "run/run_limits.h"

namespace zandrel {

struct CliOptions {
  std::string address;
  // The page save path, or with a list the folder the pages' folders go into; "" = not given.
  std::string output;
  // The list of page addresses ("-" = standard input); "" = one page, `address`.
  std::string inputFile;
  SaveLayout layout = SaveLayout::ByFileType;
  bool writeMappingLog = false;
  std::string mappingLogDir;  // "" = the folder of the saved page
  std::string sourceFile;
  bool quiet = false;
  std::uint64_t maxFiles = kDefaultMaxFiles;
  std::uint64_t maxBytes = kDefaultMaxBytes;
  // The user agent, headers, timeout, tries, proxies, downloads at once and cookie file.
  FetchSettings fetch;
  // --render[=snapshot]: the page loaded in the browser first; and how long it may take.
  RenderMode render = RenderMode::Off;
  std::chrono::seconds renderTimeout{20};
  bool help = false;
  bool version = false;
};

// Exit statuses of zandrel-cli.
inline constexpr int kExitSaved = 0;        // the page and every file saved
inline constexpr int kExitPageFailed = 1;   // the page could not be fetched or written
inline constexpr int kExitUsage = 2;        // a usage error
inline constexpr int kExitFilesFailed = 3;  // the page saved, some of its files failed
inline constexpr int kExitStopped = 130;    // stopped by SIGINT or SIGTERM

// Parses argv[1..] with getopt_long: a long option takes its value as the next argument or after
// "=" ("--output=x"), a short one also attached ("-j3"); --render takes its one value only
// attached. Options may follow the address; after "--" everything is an address. A usage error
// is one line, without a line end.
Result<CliOptions, std::string> ParseCliOptions(const std::vector<std::string>& args);

// The page save path for --output: a path ending in "/" or naming an existing folder means the
// file "index.html" in that folder.
std::string PagePathFor(const std::string& output);

std::string CliUsage();

}  // namespace zandrel
