// The browser's part of a run, before the page is downloaded (render mode): the page is loaded in
// the browser, what it requested is handed to the pipeline, and for a snapshot the page file is
// the document the browser built, with its canvases saved beside it.
#pragma once

#include <optional>
#include <string>

#include "app/page_renderer.h"
#include "run/run_context.h"

namespace zandrel {

// Why the browser did not get the page, as the status line words it ("浏览器无法启动（...）",
// "网页无法打开（...）", ...).
std::string RenderErrorText(const RenderError& error);

// Loads the page in the plan's browser with the status lines "开始用浏览器加载网页..." and
// "浏览器加载完成：请求 N 个地址，用时 T 秒", or "浏览器加载失败：REASON，按普通方式继续".
// nullopt when there is no browser in the plan or it did not get the page.
std::optional<RenderedPage> RenderBeforePage(RunContext& run, const RenderPlan& plan);

// After the page is saved (and the run state reset for it): the browser's addresses go to the
// pipeline, and a snapshot's canvases are written under "images/" beside the page and entered in
// the ledger under the addresses the snapshot's <img> elements resolve to, so that the scans find
// them saved.
void HandRenderToRun(RunContext& run, const RenderedPage& render);

}  // namespace zandrel
