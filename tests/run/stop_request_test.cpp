// The run's stop request: callbacks run once, at the first request or at once when it came
// before; a callback never runs after its Unregister has returned.
#include "run/stop_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zandrel {
namespace {

TEST(StopRequestTest, CallbacksRunOnceAtTheFirstRequest) {
  StopRequest stop;
  int early = 0;
  int gone = 0;
  stop.Register([&] { ++early; });
  const auto goneId = stop.Register([&] { ++gone; });
  stop.Unregister(goneId);
  EXPECT_FALSE(stop.Requested());

  stop.Request();
  stop.Request();
  int late = 0;
  stop.Register([&] { ++late; });  // registered after the request: runs at once

  EXPECT_TRUE(stop.Requested());
  EXPECT_EQ(early, 1);
  EXPECT_EQ(gone, 0);
  EXPECT_EQ(late, 1);
}

// A run withdraws the request before it starts: the next request runs the callbacks again.
TEST(StopRequestTest, EachRequestAfterAClearRunsTheRegisteredCallbacksOnce) {
  StopRequest stop;
  int calls = 0;
  const auto id = stop.Register([&] { ++calls; });
  stop.Request();
  stop.Request();
  EXPECT_TRUE(stop.Requested());
  EXPECT_EQ(calls, 1);
  stop.Clear();
  EXPECT_FALSE(stop.Requested());
  stop.Request();
  EXPECT_EQ(calls, 2);
  stop.Unregister(id);
  stop.Clear();
  stop.Request();
  EXPECT_EQ(calls, 2);
}

// The owner of a callback unregisters it and then goes away; a request on another thread that
// already runs the callback must be waited for, or the callback reaches an object that is gone.
TEST(StopRequestTest, UnregisterWaitsForTheCallbackUnderWay) {
  StopRequest stop;
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  const auto id = stop.Register([&] {
    entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    finished = true;
  });
  std::thread requester([&] { stop.Request(); });
  while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  stop.Unregister(id);

  EXPECT_TRUE(finished);
  requester.join();
}

TEST(StopRequestTest, ACallbackMayUnregisterItself) {
  StopRequest stop;
  std::uint64_t id = 0;
  int runs = 0;
  id = stop.Register([&] {
    ++runs;
    stop.Unregister(id);
  });
  stop.Request();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace zandrel
