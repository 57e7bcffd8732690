// SIGINT and SIGTERM stop the run instead of ending the program: the run then ends as a stopped
// run does (what was saved is rewritten, no temporary file is left) and zandrel-cli exits with 130.
//
// The signals are blocked in the thread that makes this object, and so in every thread started
// after it; one thread of its own reads them from a signalfd, so nothing runs in a signal handler.
// A second signal only asks for the stop again. Finish wakes that thread at once (an eventfd), so
// a run that ends by itself is not kept waiting.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace zandrel {

class StopSignals {
 public:
  // Blocks SIGINT and SIGTERM; make it before any other thread starts.
  StopSignals();
  // Finish(). The signals stay blocked: one that comes later stays pending until
  // the program exits, as the program is ending anyway.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Calls `stop` on the watching thread for each signal from now on (also for one that arrived
  // since the constructor). False when no thread could be started (the signals then stay pending
  // and the run is not stopped by them).
  bool Watch(std::function<void()> stop);

  // Ends the watching thread: no `stop` call runs after this returns.
  void Finish();

  // A signal has arrived (taken by the watcher, or still pending).
  bool Signalled() const;

 private:
  void WatchLoop();

  sigset_t signals_{};
  int signalFd_ = -1;  // the blocked signals, readable
  int wakeFd_ = -1;    // written by Finish
  std::function<void()> stop_;
  std::atomic<bool> signalled_{false};
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

}  // namespace zandrel
