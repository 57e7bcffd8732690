/*
 * Runs a PageRender for the caller. On home's thread it runs in a nested QEventLoop. From any
 * other thread, creating it is posted to home's thread and the caller blocks on a shared Exchange
 * until the Finished handler fills the Exchange or the stop token fires. Every lambda holds the
 * Exchange by shared_ptr, so a caller that returns on stop and a render that finishes later both
 * still reach live state.
 */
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
  // Written and read only on home's thread. The QPointer goes null once deleteLater removes the
  // render, so a stop queued after the end finds nothing to stop.
  QPointer<PageRender> render;
};

RenderResult Failed(RenderError::Kind kind) { return Failure(RenderError{kind, {}}); }

}  // namespace

InProcessRenderer::InProcessRenderer(QObject* home, HeadlessTimes times)
    : home_(home), times_(times) {}

RenderResult InProcessRenderer::Render(const RenderRequest& request, std::stop_token stop) {
  QObject* home = home_.data();
  if (!home) return Failed(RenderError::Kind::NoBrowser);
  if (stop.stop_requested()) return Failed(RenderError::Kind::Stopped);

  if (QThread::currentThread() == home->thread()) {
    PageRender render(request, times_);
    QEventLoop loop;
    QObject::connect(&render, &PageRender::Finished, &loop, &QEventLoop::quit);
    const std::stop_callback stopRender(stop, [&render] {
      QMetaObject::invokeMethod(
          &render, [&render] { render.Stop(); }, Qt::QueuedConnection);
    });
    render.Start();
    // Start can end the render at once (an address that is not http) and emit Finished before the
    // loop runs; exec would then wait for a quit that never comes.
    if (!render.IsFinished()) loop.exec();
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
  if (!posted) return Failed(RenderError::Kind::NoBrowser);

  QPointer<QObject> guardedHome(home);
  // Taking the lock before notifying means the waiter is either before its predicate check or
  // already asleep, so this wakeup is not lost between the two.
  const std::stop_callback stopRender(stop, [exchange, guardedHome] {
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
    exchange->changed.wait(lock, [&] { return exchange->done || stop.stop_requested(); });
    result = exchange->done ? exchange->result : Failed(RenderError::Kind::Stopped);
  }
  return result;
}

}  // namespace zandrel::browser
