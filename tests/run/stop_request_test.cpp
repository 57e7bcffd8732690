#include "run/stop_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace zandrel::testing {
namespace {

TEST(StopRequest, EachRequestAfterAClearRunsTheRegisteredCallbacksOnce) {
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

TEST(StopRequest, ACallbackRegisteredAfterTheRequestRunsAtOnce) {
  StopRequest stop;
  stop.Request();
  bool called = false;
  stop.Register([&] { called = true; });
  EXPECT_TRUE(called);
}

// The owner of a callback unregisters it and then goes: Unregister must not return while the
// callback still runs on the thread that asked for the stop.
TEST(StopRequest, UnregisterWaitsForACallbackThatIsRunning) {
  StopRequest stop;
  std::promise<void> entered;
  std::atomic<bool> finished{false};
  const auto id = stop.Register([&] {
    entered.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    finished = true;
  });
  std::thread requester([&] { stop.Request(); });
  entered.get_future().wait();
  stop.Unregister(id);
  EXPECT_TRUE(finished);
  requester.join();
}

}  // namespace
}  // namespace zandrel::testing
