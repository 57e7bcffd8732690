// One libcurl easy handle set up with the request form, and the multi handle it runs on, so
// that a transfer can be woken from another thread and ended at once. Used by one thread at a
// time, except Wake.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "net/curl_fetcher_options.h"
#include "net/curl_handles.h"
#include "net/transfer_facts.h"

namespace zandrel {

class CurlTransfer {
 public:
  // Sets the handle up; throws std::runtime_error when libcurl refuses an option, and
  // std::bad_alloc when it has no memory for a handle.
  explicit CurlTransfer(const CurlFetcherOptions& options);

  // One GET of a URL made by RequestUrl, to its end or until `cancelled` is set (Wake makes
  // the transfer look at once). The received body goes to `body` (also a partial one).
  TransferFacts Get(const std::string& url, std::string& body, const std::atomic<bool>& cancelled);

  // Waits for `duration`, or less when `cancelled` is set (Wake ends the wait at once).
  void Pause(std::chrono::milliseconds duration, const std::atomic<bool>& cancelled);

  // Any thread: a running Get or Pause looks at its `cancelled` flag now.
  void Wake();

  // Hands a cookie line (IsCookieLine) to the cookie engine, for the next requests.
  void AddCookieLine(const std::string& line);

 private:
  // Runs the prepared transfer; its libcurl result.
  CURLcode Perform(const std::atomic<bool>& cancelled);

  std::uint64_t maxBodyBytes_;
  std::function<void(std::uint64_t)> beforeBodyGrows_;
  HeaderList headers_;
  EasyHandle easy_;
  MultiHandle multi_;
};

}  // namespace zandrel
