#include "cli/console_report.h"

namespace zandrel {
namespace {

// Back to the start of the line and erase it.
constexpr std::string_view kClearLine = "\r\x1b[K";

std::string WithLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

void Write(std::FILE* file, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

}  // namespace

std::string SummaryLine(size_t saved, size_t failed, double seconds) {
  char time[32];
  std::snprintf(time, sizeof time, "%.1f", seconds < 0 ? 0.0 : seconds);
  return "保存 " + std::to_string(saved) + " 个文件，失败 " + std::to_string(failed) +
         " 个，用时 " + time + " 秒";
}

void ConsoleReport::Status(std::string_view piece, size_t saved, size_t failed) {
  if (!quiet_) {
    // The status lines may share the terminal with the count: they go above it.
    ClearProgress();
    Write(out_, WithLineFeeds(piece));
  }
  if (!progress_) return;
  // Drawn again only when it was cleared or the count has changed.
  if (progressShown_ && saved == shownSaved_ && failed == shownFailed_) return;
  std::string line(kClearLine);
  line += "已保存 " + std::to_string(saved) + " 个文件，失败 " + std::to_string(failed) + " 个";
  Write(err_, line);
  progressShown_ = true;
  shownSaved_ = saved;
  shownFailed_ = failed;
}

void ConsoleReport::Finish(size_t saved, size_t failed, double seconds) {
  ClearProgress();
  Write(err_, SummaryLine(saved, failed, seconds) + "\n");
}

void ConsoleReport::ClearProgress() {
  if (!progressShown_) return;
  Write(err_, kClearLine);
  progressShown_ = false;
}

}  // namespace zandrel
