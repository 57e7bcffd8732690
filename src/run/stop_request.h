// The one stop request of a run. The runner owns it; the fetcher, the pipeline and the front
// ends see it. Request() may be called from any thread (Stop button, SIGINT, closing the
// window); whoever must wake at once (a transfer waiting on the network) registers a callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace zandrel {

class StopRequest {
 public:
  using Callback = std::function<void()>;

  StopRequest() = default;
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Any thread, any number of times: the first call runs every registered callback once.
  void Request() {
    std::map<std::uint64_t, Callback> callbacks;
    // Held while the callbacks run, so that Unregister can wait for them; taken before the
    // list is let go, so no callback copied here runs after its Unregister returned.
    std::unique_lock<std::recursive_mutex> running(runningMutex_, std::defer_lock);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (requested_.exchange(true)) return;
      callbacks = callbacks_;
      running.lock();
    }
    for (auto& [id, callback] : callbacks) callback();
  }

  bool Requested() const { return requested_.load(); }

  // Before a run starts (no transfer is running): the request is withdrawn.
  void Clear() { requested_.store(false); }

  // Registers a callback run on Request(); runs it at once when a stop was already requested.
  // Returns the id to Unregister it with before the callback's object goes. Unregister waits
  // while the callbacks run on another thread, so once it returns the callback never runs again
  // (a callback may unregister itself).
  std::uint64_t Register(Callback callback) {
    bool now = false;
    std::uint64_t id = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      id = ++nextId_;
      callbacks_.emplace(id, callback);
      now = requested_.load();
    }
    if (now) callback();
    return id;
  }
  void Unregister(std::uint64_t id) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      callbacks_.erase(id);
    }
    std::lock_guard<std::recursive_mutex> wait(runningMutex_);
  }

 private:
  std::atomic<bool> requested_{false};
  std::mutex mutex_;
  std::recursive_mutex runningMutex_;
  std::uint64_t nextId_ = 0;
  std::map<std::uint64_t, Callback> callbacks_;
};

}  // namespace zandrel
