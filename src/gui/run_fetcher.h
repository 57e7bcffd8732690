// The HTTP client of one run started from the window: overlapping downloads that carry the login
// window's cookies, and that the window can stop when it goes away.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "net/parallel_fetcher.h"
#include "run/fetcher.h"

namespace zandrel::gui {

class RunFetcher : public Fetcher {
 public:
  explicit RunFetcher(const std::vector<HttpCookie>& cookies);

  FetchResult Fetch(const std::string& address) override;
  void Prefetch(const std::vector<std::string>& addresses) override;
  bool FetchesAhead() const override { return parallel_.FetchesAhead(); }

  // Any thread: every later Fetch fails at once with "已取消", and transfers already running
  // are cancelled.
  void Stop() {
    stopped_ = true;
    parallel_.Cancel();
  }
  void Cancel() override { Stop(); }

 private:
  std::atomic<bool> stopped_{false};
  ParallelFetcher parallel_;
};

}  // namespace zandrel::gui
