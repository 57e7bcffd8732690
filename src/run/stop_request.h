// The one stop request of a run. The runner owns it; the fetcher, the pipeline and the front
// ends see it. Request() may be called from any thread (Stop button, SIGINT, closing the
// window); whoever must wake at once (a transfer waiting on the network) registers a callback.
// Once Unregister returns, the callback is not running and will not run again, so its object may
// go; a callback must therefore not call Request or Unregister itself.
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
    std::lock_guard<std::mutex> calling(callMutex_);
    std::map<std::uint64_t, Callback> callbacks;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (requested_.exchange(true)) return;
      callbacks = callbacks_;
    }
    for (auto& [id, callback] : callbacks) callback();
  }

  bool Requested() const { return requested_.load(); }

  // Before a run starts (no transfer is running): the request is withdrawn.
  void Clear() { requested_.store(false); }

  // Registers a callback run on Request(); runs it at once when a stop was already requested.
  // Returns the id to Unregister it with before the callback's object goes.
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
  // Waits for a Request that is running callbacks on another thread.
  void Unregister(std::uint64_t id) {
    std::lock_guard<std::mutex> calling(callMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    callbacks_.erase(id);
  }

 private:
  std::atomic<bool> requested_{false};
  std::mutex callMutex_;  // held while Request runs the callbacks
  std::mutex mutex_;      // guards callbacks_ and nextId_
  std::uint64_t nextId_ = 0;
  std::map<std::uint64_t, Callback> callbacks_;
};

}  // namespace zandrel
