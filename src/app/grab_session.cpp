/*
 * Runs one grab over the session's own state and logs and never lets an exception out: a thrown
 * error becomes a status line, followed by the stop line if a stop was asked for, the closing line
 * and an unsaved page.
 */
#include "app/grab_session.h"

#include <exception>

#include "app/run_grab.h"

namespace zandrel {

bool GrabSession::Run(GrabJob& job, Fetcher& fetcher, CapturedPage& handOver, std::stop_token stop,
                      const RenderPlan& render) {
  RunContext run{job, state_, status_, mapping_, fetcher, stop};
  try {
    return RunGrab(run, handOver, render);
  } catch (const std::exception& error) {
    status_.AppendLine(std::string("运行出错： ") + error.what());
  } catch (...) {
    status_.AppendLine("运行出错！");
  }
  if (stop.stop_requested()) status_.AppendLine(kRunStoppedLine);
  status_.AppendLine("运行完成！\r\n\r\n");
  return false;
}

}  // namespace zandrel
