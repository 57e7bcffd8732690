#include "browser/in_process_renderer.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zandrel::browser {

namespace {

// What the worker and the interface thread share; it outlives whichever side leaves first.
struct Exchange {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  RenderResult result;
  QPointer<PageRender> render;
};

RenderResult Stopped() {
  RenderResult result;
  result.reason = kRenderStoppedReason;
  return result;
}

}  // namespace

InProcessRenderer::InProcessRenderer(QObject* home, RenderTimes times)
    : home_(home), times_(times) {}

RenderResult InProcessRenderer::Render(const RenderRequest& request, StopRequest& stop) {
  QObject* home = home_.data();
  if (!home) {
    RenderResult result;
    result.reason = "浏览器无法启动";
    return result;
  }
  if (stop.Requested()) return Stopped();

  if (QThread::currentThread() == home->thread()) {
    PageRender render(request, times_);
    QEventLoop loop;
    QObject::connect(&render, &PageRender::Finished, &loop, &QEventLoop::quit);
    const std::uint64_t id = stop.Register([&render] {
      QMetaObject::invokeMethod(
          &render, [&render] { render.Stop(); }, Qt::QueuedConnection);
    });
    render.Start();
    if (!render.IsFinished()) loop.exec();
    stop.Unregister(id);
    return render.Result();
  }

  auto exchange = std::make_shared<Exchange>();
  const bool posted = QMetaObject::invokeMethod(
      home,
      [exchange, request, times = times_, home] {
        auto* render = new PageRender(request, times, home);
        exchange->render = render;
        QObject::connect(render, &PageRender::Finished, render, [exchange, render] {
          {
            std::lock_guard lock(exchange->mutex);
            exchange->result = render->Result();
            exchange->done = true;
          }
          exchange->changed.notify_all();
          render->deleteLater();
        });
        render->Start();
      },
      Qt::QueuedConnection);
  if (!posted) {
    RenderResult result;
    result.reason = "浏览器无法启动";
    return result;
  }

  QPointer<QObject> guardedHome(home);
  const std::uint64_t id = stop.Register([exchange, guardedHome] {
    { std::lock_guard lock(exchange->mutex); }
    exchange->changed.notify_all();
    // The render itself ends on its own thread; the worker does not wait for it.
    if (QObject* target = guardedHome.data()) {
      QMetaObject::invokeMethod(
          target,
          [exchange] {
            if (exchange->render) exchange->render->Stop();
          },
          Qt::QueuedConnection);
    }
  });
  RenderResult result;
  {
    std::unique_lock lock(exchange->mutex);
    exchange->changed.wait(lock, [&] { return exchange->done || stop.Requested(); });
    result = exchange->done ? exchange->result : Stopped();
  }
  stop.Unregister(id);
  return result;
}

}  // namespace zandrel::browser
