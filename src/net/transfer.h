// One GET of one address on an easy handle of its own, set up with the request form, for the
// transfer engine's multi handle to run: its body as it arrives, and what it left behind. Used by
// the engine's thread alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/curl_handles.h"
#include "net/transfer_facts.h"
#include "net/transfer_options.h"

namespace zandrel {

class Transfer {
 public:
  using Clock = std::chrono::steady_clock;

  // Sets the handle up for `url` (made by RequestUrl), with the engine's header lines and share
  // handle; throws std::runtime_error when libcurl refuses an option, and std::bad_alloc when it
  // has no memory for a handle.
  Transfer(const TransferOptions& options, curl_slist* headers, CURLSH* share, std::string url);
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* easy() const { return easy_.get(); }
  const std::string& url() const { return url_; }

  // What the finished transfer (libcurl's result `code`) left behind.
  TransferFacts Facts(CURLcode code) const;
  // The body received: the whole body once the transfer succeeded.
  std::string TakeBody() { return std::move(body_); }
  // Forgets the body and the callback's findings, for another attempt.
  void Reset();

  int attempts = 0;                          // attempts started
  std::optional<Clock::time_point> retryAt;  // waiting for another attempt until then

 private:
  // What libcurl's write callback collects; it gets a pointer to it.
  struct Receiving {
    CURL* easy = nullptr;
    std::string* body = nullptr;
    std::uint64_t cap = 0;
    const std::function<void(std::uint64_t)>* beforeBodyGrows = nullptr;
    bool tooLarge = false;
    bool outOfMemory = false;
    bool callbackFailed = false;
  };
  static size_t WriteBody(char* data, size_t size, size_t count, void* user) noexcept;

  std::string url_;
  std::string body_;
  Receiving receiving_;
  std::function<void(std::uint64_t)> beforeBodyGrows_;
  char errorText_[CURL_ERROR_SIZE] = {};
  EasyHandle easy_;
};

}  // namespace zandrel
