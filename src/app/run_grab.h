// One grab run, from the reset of the run state to "运行完成！".
#pragma once

#include "app/job_operations.h"
#include "app/page_renderer.h"
#include "run/captured_page.h"
#include "run/run_context.h"

namespace zandrel {

// The line a stopped run ends with, right before "运行完成！".
inline constexpr const char* kRunStoppedLine = "运行已停止！";

// Runs one grab. Returns true when the page was saved, false when it could not be fetched or
// written (the status lines say why; the run still ends with "运行完成！"). A page handed over
// in `handOver` is taken instead of fetching the page. With a browser in `render`, the page is
// loaded there first (render mode, snapshot).
bool RunGrab(RunContext& run, CapturedPage& handOver, const RenderPlan& render = {});

}  // namespace zandrel
