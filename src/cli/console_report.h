// What zandrel-cli shows while a run goes and when it ends: the status lines on standard output,
// a progress count kept on one line of standard error when that is a terminal, and the summary
// line on standard error.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace zandrel {

// "保存 N 个文件，失败 M 个，用时 T 秒", T with one decimal.
std::string SummaryLine(size_t saved, size_t failed, double seconds);
// The line of one page of a list: "网页 ADDRESS：" + SummaryLine.
std::string PageSummaryLine(std::string_view address, size_t saved, size_t failed, double seconds);
// The last line of a list: "合计 P 个网页（未能保存 F 个）：" + SummaryLine of all its files.
std::string TotalLine(size_t pages, size_t failedPages, size_t saved, size_t failed,
                      double seconds);

class ConsoleReport {
 public:
  // `quiet` drops the status lines; `progress` keeps a count on the last line of `err`.
  ConsoleReport(std::FILE* out, std::FILE* err, bool quiet, bool progress)
      : out_(out), err_(err), quiet_(quiet), progress_(progress) {}

  // A piece of status text (CR LF line ends, printed with LF), and the tally after it.
  void Status(std::string_view piece, size_t saved, size_t failed);
  // Clears the progress count and prints the summary line.
  void Finish(size_t saved, size_t failed, double seconds);
  // Clears the progress count and prints the line (a summary of a list's page, its total).
  void FinishWith(std::string_view line);

 private:
  void ClearProgress();

  std::FILE* out_;
  std::FILE* err_;
  bool quiet_;
  bool progress_;
  bool progressShown_ = false;
  size_t shownSaved_ = 0;
  size_t shownFailed_ = 0;
};

}  // namespace zandrel
