/*
 * Blocks SIGINT and SIGTERM for the creating thread and opens a signalfd for them plus an eventfd;
 * Watch stores the callback and starts WatchLoop, which polls both descriptors until done_ is set.
 * Finish sets done_ before writing the eventfd, so the loop it wakes sees the flag and leaves, and
 * then joins it. Signalled checks the flag the loop sets and also the pending set.
 */
#include "cli/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <exception>

namespace zandrel {

StopSignals::StopSignals() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  // Without this block the default action would end the process before the signalfd could read the
  // signal.
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  signalFd_ = signalfd(-1, &signals_, SFD_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
}

StopSignals::~StopSignals() {
  Finish();
  if (signalFd_ >= 0) close(signalFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

void StopSignals::Finish() {
  done_.store(true);
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
  }
  if (watcher_.joinable()) watcher_.join();
}

bool StopSignals::Signalled() const {
  if (signalled_.load()) return true;
  sigset_t pending;
  sigemptyset(&pending);
  // Catches a signal the watcher has not read yet, for example one that came before Watch started
  // it.
  return sigpending(&pending) == 0 &&
         (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1);
}

bool StopSignals::Watch(std::function<void()> stop) {
  stop_ = std::move(stop);
  if (signalFd_ < 0 || wakeFd_ < 0) return false;
  try {
    watcher_ = std::thread([this] { WatchLoop(); });
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void StopSignals::WatchLoop() {
  pollfd watched[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  while (!done_.load()) {
    if (poll(watched, 2, -1) < 0) continue;  // interrupted
    // The eventfd is never read, so after Finish it stays readable and the loop only rechecks
    // done_.
    if (!(watched[0].revents & POLLIN)) continue;
    signalfd_siginfo info;
    if (read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    if (info.ssi_signo != SIGINT && info.ssi_signo != SIGTERM) continue;
    signalled_.store(true);
    try {
      stop_();
    } catch (...) {
      // The stop itself cannot fail in a way worth ending the program for.
    }
  }
}

}  // namespace zandrel
