// Carries the status text of a run from its worker thread to the status box on the interface
// thread. Deliver waits until the text is shown, so pieces appear in the order they were appended
// and a run never gets ahead of what the user sees.
#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class QObject;

namespace zandrel::gui {

class StatusBridge {
 public:
  using Show = std::function<void(std::string_view text)>;

  // `show` runs on the thread of `context` (the window that owns the status box) and must not
  // outlive it; the bridge is meant to be a member of that window.
  StatusBridge(QObject* context, Show show);
  StatusBridge(const StatusBridge&) = delete;
  StatusBridge& operator=(const StatusBridge&) = delete;

  // Any thread: returns when `show` has run for the text, or at once once the bridge is closed.
  void Deliver(std::string_view text);

  // Interface thread: nothing more is shown, and a Deliver that waits returns. Called before the
  // window goes away, so a worker still running never waits for a window that no longer exists.
  void Close();

 private:
  void ShowPending();

  QObject* context_;
  Show show_;
  std::mutex mutex_;
  std::condition_variable shown_;
  std::deque<std::string> pending_;
  std::uint64_t queued_ = 0;
  std::uint64_t done_ = 0;
  bool closed_ = false;
};

}  // namespace zandrel::gui
