#include "app/render_step.h"

#include <charconv>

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
  const auto written =
      std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 1);
  return std::string(text, written.ptr);
}

}  // namespace

std::optional<RenderResult> RenderBeforePage(RunContext& run, const RenderPlan& plan) {
  if (!plan.renderer || plan.request.mode == RenderMode::Off) return std::nullopt;
  run.status.AppendLine("开始用浏览器加载网页...");
  RenderRequest request = plan.request;
  request.pageAddress = run.job.pageAddress;
  RenderResult result = plan.renderer->Render(request, run.stop);
  const bool stopped = run.stop.stop_requested();
  if (result.ok && !stopped) {
    run.status.AppendLine("浏览器加载完成：请求 " + std::to_string(result.addresses.size()) +
                          " 个地址，用时 " + SecondsText(result.seconds) + " 秒");
    return result;
  }
  // A stopped run says so at its end; the browser's part adds no line of its own.
  if (!stopped) {
    run.status.AppendLine("浏览器加载失败：" + result.reason + "，按普通方式继续");
  }
  return std::nullopt;
}

void HandRenderToRun(RunContext& run, const RenderResult& render) {
  run.state.browserAddresses = render.addresses;
  run.state.browserFailed = render.failedAddresses;
  for (const CanvasImage& canvas : render.canvases) {
    const std::string name = "images/" + canvas.name;
    const std::string diskPath = run.job.saveFolder + name;
    MakeFolders(run.job.saveFolder + "images/");
    if (!WriteWholeFile(diskPath, canvas.png, run.job.saveFolder)) continue;
    ++run.state.filesWritten;
    run.state.bytesWritten += canvas.png.size();
    const AddressContext context{run.job.pageDirectoryAddress, run.state.baseAddress,
                                 run.state.stepping};
    RecordDownload(run.state, ResolveAddress(name, "", context), name, diskPath, std::nullopt);
  }
}

}  // namespace zandrel
