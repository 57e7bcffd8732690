// A whole grab run in-process against a local HTTP server, into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/run_grab.h"
#include "net/make_fetcher.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace zandrel::testing {

struct GrabOutcome {
  bool saved = false;
  std::string status;   // the status text of the run
  std::string mapping;  // the mapping log of the run
};

class GrabTest : public ::testing::Test {
 protected:
  // The page save path of a run: <temp>/site/index.html.
  std::string PagePath() const { return dir.Folder() + "site/index.html"; }

  // Starts and finishes one run of `address` as the front ends do.
  // With a browser in `render`, the page is loaded there first.
  GrabOutcome Grab(const std::string& address, SaveLayout layout = SaveLayout::ByFileType,
                   int jobs = 1, bool mappingLog = true, const RenderPlan& render = {}) {
    job.pageAddress = address;
    job.pageSavePath = PagePath();
    job.layout = layout;
    job.writeMappingLog = mappingLog;
    job.mappingLogFolder = dir.Folder();
    std::filesystem::create_directories(dir.path() / "site");
    GrabOutcome outcome;
    if (!StartGrab(job)) return outcome;
    http.jobs = jobs;
    const std::unique_ptr<Fetcher> fetcher = MakeFetcher(http);
    const size_t before = status.Text().size();
    RunContext run{job, state, status, mapping, *fetcher};
    outcome.saved = RunGrab(run, handOver, render);
    outcome.status = status.Text().substr(before);
    outcome.mapping = mapping.Text();
    return outcome;
  }

  std::string Saved(const std::string& relative) const {
    return ReadFileBytes(dir.path() / "site" / relative);
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(dir.path() / "site" / relative);
  }

  TempDir dir;
  TestServer server;
  TransferOptions http;  // the HTTP options of the runs
  GrabJob job;
  RunState state;
  StatusLog status;
  MappingLog mapping;
  CapturedPage handOver;
};

// The status text with "#" + line + CR LF per line, from a list of lines (the first without "#").
inline std::string Transcript(std::initializer_list<std::string> lines) {
  std::string text;
  bool first = true;
  for (const std::string& line : lines) {
    text += (first ? "" : "#") + line + "\r\n";
    first = false;
  }
  return text;
}

// The download lines of a transcript ("... 下载完成！" / "... 下载失败！（reason）"), in order,
// without their "#" and line end.
inline std::vector<std::string> DownloadLines(const std::string& status) {
  std::vector<std::string> lines;
  const std::regex line("#(.*下载(完成|失败)！.*)\r\n");
  for (std::sregex_iterator it(status.begin(), status.end(), line), end; it != end; ++it)
    lines.push_back((*it)[1]);
  return lines;
}

// The records of a mapping log, in order: source address and save path.
inline std::vector<std::pair<std::string, std::string>> MappingRecords(const std::string& mapping) {
  std::vector<std::pair<std::string, std::string>> records;
  const std::regex record("源地址：([^\r]*)\r\n保存地址：([^\r]*)\r\n-{70}\r\n");
  for (std::sregex_iterator it(mapping.begin(), mapping.end(), record), end; it != end; ++it)
    records.emplace_back((*it)[1], (*it)[2]);
  return records;
}

// The text with every "{u}" replaced by the server's address.
inline std::string WithServer(std::string text, const std::string& u) {
  for (size_t at = text.find("{u}"); at != std::string::npos; at = text.find("{u}", at))
    text.replace(at, 3, u);
  return text;
}

}  // namespace zandrel::testing
