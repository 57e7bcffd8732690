/*
 * Carries text to the interface thread. A caller already on that thread shows its text at once.
 * Any other caller queues its text, posts a drain and blocks until the text is shown or the bridge
 * is closed.
 */
#include "gui/status_bridge.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace zandrel::gui {

StatusBridge::StatusBridge(QObject* context, Show show)
    : context_(context), show_(std::move(show)) {}

void StatusBridge::Deliver(std::string_view text) {
  std::unique_lock lock(mutex_);
  if (closed_) return;
  if (QThread::currentThread() == context_->thread()) {
    lock.unlock();
    show_(text);
    return;
  }
  pending_.emplace_back(text);
  // Tickets number the queued pieces; a waiter holding ticket 3 resumes once done_ reaches 3.
  const std::uint64_t ticket = ++queued_;
  QMetaObject::invokeMethod(
      context_, [this] { ShowPending(); }, Qt::QueuedConnection);
  shown_.wait(lock, [&] { return closed_ || done_ >= ticket; });
}

void StatusBridge::ShowPending() {
  std::deque<std::string> batch;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    // Takes every queued piece, so one drain may serve several posts and the later drains find
    // nothing.
    batch.swap(pending_);
  }
  for (const std::string& text : batch) show_(text);
  {
    std::lock_guard lock(mutex_);
    done_ += batch.size();
  }
  shown_.notify_all();
}

void StatusBridge::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_.clear();
  }
  shown_.notify_all();
}

}  // namespace zandrel::gui
