// The command line of zandrel-cli.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/grab_job.h"
#include "run/run_limits.h"

namespace zandrel {

struct CliOptions {
  std::string address;
  std::string output = "./index.html";
  SaveLayout layout = SaveLayout::ByFileType;
  bool writeMappingLog = false;
  std::string mappingLogDir;  // "" = the program's folder
  std::string sourceFile;
  std::string cookieFile;
  int jobs = 8;
  std::uint64_t maxFiles = kDefaultMaxFiles;
  std::uint64_t maxBytes = kDefaultMaxBytes;
  bool help = false;
  bool version = false;
};

// Parses argv[1..]; on a usage error returns false and sets `error`.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error);

std::string CliUsage();

}  // namespace zandrel
