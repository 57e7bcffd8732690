// The render step in the program's own browser, for the window: a run's worker thread asks, the
// render happens on the thread of `home` (the interface thread, where the browser lives), and
// the answer comes back to the worker.
#pragma once

#include <QPointer>

#include "app/page_renderer.h"
#include "browser/page_render.h"

class QObject;

namespace zandrel::browser {

class InProcessRenderer : public PageRenderer {
 public:
  explicit InProcessRenderer(QObject* home, HeadlessTimes times = {});

  // From a worker thread: waits for the render on `home`'s thread. On `home`'s own thread: runs
  // the render in a local event loop. Returns at once (Stopped) when `stop` is requested, and
  // NoBrowser when `home` is gone.
  RenderResult Render(const RenderRequest& request, std::stop_token stop) override;

 private:
  QPointer<QObject> home_;
  HeadlessTimes times_;
};

}  // namespace zandrel::browser
