#include "cli/stop_signals.h"

#include <pthread.h>

#include <ctime>
#include <exception>

namespace zandrel {

StopSignals::StopSignals() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

StopSignals::~StopSignals() { Finish(); }

void StopSignals::Finish() {
  done_.store(true);
  if (watcher_.joinable()) watcher_.join();
}

bool StopSignals::Signalled() const {
  if (signalled_.load()) return true;
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 &&
         (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1);
}

bool StopSignals::Watch(std::function<void()> stop) {
  stop_ = std::move(stop);
  try {
    watcher_ = std::thread([this] { WatchLoop(); });
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void StopSignals::WatchLoop() {
  // Looks a few times a second whether the program is done with it.
  const timespec interval{0, 50 * 1000 * 1000};
  while (!done_.load()) {
    const int signal = sigtimedwait(&signals_, nullptr, &interval);
    if (signal != SIGINT && signal != SIGTERM) continue;  // timed out or interrupted
    signalled_.store(true);
    try {
      stop_();
    } catch (...) {
      // The stop itself cannot fail in a way worth ending the program for.
    }
  }
}

}  // namespace zandrel
