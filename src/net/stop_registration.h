// A callback registered with a run's stop request for as long as this object lives. When it
// goes, the callback is unregistered, and a run of it that is under way is waited for, so the
// callback never reaches an object that is gone.
#pragma once

#include <cstdint>
#include <functional>

#include "run/stop_request.h"

namespace zandrel {

class StopRegistration {
 public:
  StopRegistration() = default;
  // Runs `callback` at once when the stop was requested already.
  StopRegistration(StopRequest& stop, std::function<void()> callback)
      : stop_(&stop), id_(stop.Register(std::move(callback))) {}
  ~StopRegistration() {
    if (stop_ != nullptr) stop_->Unregister(id_);
  }
  StopRegistration(const StopRegistration&) = delete;
  StopRegistration& operator=(const StopRegistration&) = delete;

 private:
  StopRequest* stop_ = nullptr;
  std::uint64_t id_ = 0;
};

}  // namespace zandrel
