/*
 * Runs the browser step of a grab and hands its results to the static run. RenderBeforePage asks
 * the plan's renderer for the page under the run's stop and reports through status lines, using
 * RenderErrorText to word a failure. HandRenderToRun copies the recorded and failed addresses into
 * the run state. It then writes each snapshot canvas under images/, counting it and recording it
 * as a download.
 */
#include "app/render_step.h"

#include <charconv>
#include <utility>

#include "paths/address.h"
#include "paths/local_path.h"
#include "paths/request_address_of.h"
#include "pipeline/downloader.h"
#include "run/file_io.h"

namespace zandrel {

namespace {

// "2.4": seconds with one decimal.
std::string SecondsText(double seconds) {
  char text[32];
  // Example: 2.36 seconds gives "2.4". to_chars writes no terminator, so the string ends at the
  // returned pointer.
  const auto written =
      std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 1);
  return std::string(text, written.ptr);
}

bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  // A leading minus is allowed, but a lone "-" is not a number; "12" and "-3" pass, "12a" fails.
  const size_t start = text[0] == '-' ? 1 : 0;
  if (start == text.size()) return false;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// "（detail）", or nothing when there is no detail.
std::string InParentheses(const std::string& detail) {
  return detail.empty() ? std::string() : "（" + detail + "）";
}

}  // namespace

std::string RenderErrorText(const RenderError& error) {
  using Kind = RenderError::Kind;
  switch (error.kind) {
    case Kind::NoBrowser:
      return "浏览器无法启动" + InParentheses(error.detail);
    case Kind::NoCompanion:
      return "浏览器无法启动（找不到 " + error.detail + "）";
    case Kind::NotHttp:
      return "网页地址不是 http 或 https 地址";
    case Kind::LoadFailed:
      // The browser names most failures; for the others it gives its error number.
      return "网页无法打开（" + (IsNumber(error.detail) ? "错误 " + error.detail : error.detail) +
             "）";
    case Kind::Crashed:
      return "浏览器显示网页的进程意外结束";
    case Kind::MemoryLimit:
      return "网页占用内存超过 " + error.detail + " MB";
    case Kind::NoDocument:
      return "无法取得浏览器中的网页";
    case Kind::Stopped:
      return "已停止";
    case Kind::Overdue:
      return "浏览器没有按时结束";
    case Kind::AnswerTooLarge:
      return "浏览器返回的网页过大";
    case Kind::CompanionFailed:
      return "浏览器意外退出";
  }
  // Reached only for a kind value outside the enumerators the switch covers.
  return "浏览器意外退出";
}

std::optional<RenderedPage> RenderBeforePage(RunContext& run, const RenderPlan& plan) {
  if (!plan.renderer || plan.request.mode == RenderMode::Off) return std::nullopt;
  run.status.AppendLine("开始用浏览器加载网页...");
  RenderRequest request = plan.request;
  request.pageAddress = run.job.pageAddress;
  RenderResult result = plan.renderer->Render(request, run.stop);
  // The stop is read after Render returns, so a render that succeeded but was overtaken by a stop
  // is dropped like a failure.
  const bool stopped = run.stop.stop_requested();
  if (result && !stopped) {
    run.status.AppendLine("浏览器加载完成：请求 " + std::to_string(result->addresses.size()) +
                          " 个地址，用时 " + SecondsText(result->seconds) + " 秒");
    return std::move(*result);
  }
  // A stopped run says so at its end; the browser's part adds no line of its own.
  if (!stopped) {
    run.status.AppendLine("浏览器加载失败：" + RenderErrorText(result.error()) +
                          "，按普通方式继续");
  }
  return std::nullopt;
}

void HandRenderToRun(RunContext& run, const RenderedPage& render) {
  run.state.browserAddresses = render.addresses;
  run.state.browserFailed = render.failedAddresses;
  for (const CanvasImage& canvas : render.canvases) {
    const std::string name = "images/" + canvas.name;
    const std::string diskPath = run.job.saveFolder + name;
    MakeFolders(run.job.saveFolder + "images/");
    // A canvas that cannot be written is skipped, neither counted nor entered in the ledger.
    if (!WriteWholeFile(diskPath, canvas.png, run.job.saveFolder)) continue;
    ++run.state.filesWritten;
    run.state.bytesWritten += canvas.png.size();
    // The relative name, such as "images/canvas-1.png", is resolved against the page's folder
    // address and the run's base address.
    const AddressContext context{run.job.pageDirectoryAddress, run.state.baseAddress,
                                 run.state.stepping};
    RecordDownload(run.state, ResolveAddress(name, "", context), name, diskPath, std::nullopt);
  }
}

}  // namespace zandrel
