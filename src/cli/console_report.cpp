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

std::string PageSummaryLine(std::string_view address, size_t saved, size_t failed, double seconds) {
  // A control character of the address is shown as "%XX", so that it cannot break the line.
  std::string shown;
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return "网页 " + shown + "：" + SummaryLine(saved, failed, seconds);
}

std::string TotalLine(size_t pages, size_t failedPages, size_t saved, size_t failed,
                      double seconds) {
  return "合计 " + std::to_string(pages) + " 个网页（未能保存 " + std::to_string(failedPages) +
         " 个）：" + SummaryLine(saved, failed, seconds);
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
  FinishWith(SummaryLine(saved, failed, seconds));
}

void ConsoleReport::FinishWith(std::string_view line) {
  ClearProgress();
  Write(err_, std::string(line) + "\n");
}

void ConsoleReport::ClearProgress() {
  if (!progressShown_) return;
  Write(err_, kClearLine);
  progressShown_ = false;
}

}  // namespace zandrel
