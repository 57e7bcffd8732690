/*
 * Runs one GET per call on a single CurlTransfer. Impl holds the state other threads touch: an
 * atomic cancel flag and a mutex-guarded list of pending cookie lines. AddCookie and AddCookieLine
 * only queue lines, and Fetch hands them to the transfer before its first attempt, so only the
 * fetching thread touches the easy handle. Fetch checks for a cancel, builds the URL and asks the
 * shared set of unresolved hosts. It then loops over attempts, pausing between tries, until a
 * success, a final failure or a cancel.
 */
#include "net/curl_fetcher.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "net/curl_handles.h"
#include "net/curl_transfer.h"
#include "net/transfer_facts.h"
#include "paths/address_parts.h"
#include "text/ascii.h"

namespace zandrel {

struct CurlFetcher::Impl {
  explicit Impl(CurlFetcherOptions given) : options(std::move(given)), transfer(options) {}

  // Any thread: see CurlFetcher::Cancel.
  void Cancel() {
    // The flag is set before the wake, so a woken wait in Get or Pause already finds it set.
    cancelled.store(true);
    transfer.Wake();
  }

  // Hands the cookies added since the last fetch to the cookie engine.
  void ApplyPendingCookies() {
    std::vector<std::string> lines;
    {
      std::lock_guard<std::mutex> lock(cookieMutex);
      // Swapping under the lock takes all pending lines in one step. The engine is fed outside the
      // lock, so AddCookieLine callers never wait on libcurl.
      lines.swap(pendingCookieLines);
    }
    for (const std::string& line : lines) transfer.AddCookieLine(line);
  }

  CurlFetcherOptions options;
  CurlTransfer transfer;
  std::atomic<bool> cancelled{false};
  std::mutex cookieMutex;
  std::vector<std::string> pendingCookieLines;
  // Last, so that it goes first: no stop reaches a fetcher being taken apart.
  std::optional<std::stop_callback<std::function<void()>>> stopRegistration;
};

namespace {

FetchResult Failure(FetchError error) {
  FetchResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

CurlFetcher::CurlFetcher(CurlFetcherOptions options, std::stop_token stop) {
  EnsureCurlGlobalInit();
  // Fetch dereferences unresolvedHosts without a check, so a fetcher always owns or shares one.
  if (!options.unresolvedHosts) options.unresolvedHosts = std::make_shared<UnresolvedHosts>();
  impl_ = std::make_unique<Impl>(std::move(options));
  // The given cookies go through the same pending list as later ones; a line IsCookieLine refuses
  // is dropped without notice.
  for (const std::string& line : impl_->options.cookieLines) AddCookieLine(line);
  for (const HttpCookie& cookie : impl_->options.cookies) AddCookie(cookie);
  if (stop.stop_possible()) {
    impl_->stopRegistration.emplace(std::move(stop), [impl = impl_.get()] { impl->Cancel(); });
  }
}

CurlFetcher::~CurlFetcher() = default;

bool CurlFetcher::AddCookie(const HttpCookie& cookie) {
  const std::string line = NetscapeCookieLine(cookie);
  return !line.empty() && AddCookieLine(line);
}

bool CurlFetcher::AddCookieLine(std::string_view line) {
  if (!IsCookieLine(line)) return false;
  std::lock_guard<std::mutex> lock(impl_->cookieMutex);
  impl_->pendingCookieLines.emplace_back(line);
  return true;
}

void CurlFetcher::Cancel() { impl_->Cancel(); }

FetchResult CurlFetcher::Fetch(const std::string& address) {
  using Kind = FetchError::Kind;
  Impl& impl = *impl_;
  // A cancelled fetcher makes no request and does no host lookup.
  if (impl.cancelled.load()) return Failure({Kind::Cancelled, 0, {}});
  const std::string url = RequestUrl(address);
  // RequestUrl gives "" for an address it cannot turn into a URL.
  if (url.empty()) return Failure({Kind::InvalidAddress, 0, {}});
  // Lower case, so "Example.COM" and "example.com" share one remembered lookup failure.
  const std::string host = AsciiLower(SplitAddress(url).hostName);
  if (auto error = impl.options.unresolvedHosts->ErrorFor(host)) return Failure(*error);
  impl.ApplyPendingCookies();

  // A tries value of 0 or less still makes one attempt.
  const int tries = std::max(1, impl.options.tries);
  for (int attempt = 1;; ++attempt) {
    // A fresh body on each attempt, so a partial body from a broken try never mixes into the next.
    std::string body;
    const TransferFacts facts = impl.transfer.Get(url, body, impl.cancelled);
    if (!Failed(facts)) {
      FetchResult result;
      result.ok = true;
      result.body = std::move(body);
      return result;
    }
    // Example: with tries 3, a 503 after attempts 1 and 2 brings a pause and another try, and the
    // third result is returned whatever it is.
    if (attempt < tries && WorthAnotherTry(facts)) {
      impl.transfer.Pause(impl.options.retryDelay, impl.cancelled);
      // A cancel during the pause ends the fetch without another request.
      if (impl.cancelled.load()) return Failure({Kind::Cancelled, 0, {}});
      continue;
    }
    FetchResult result = Failure(FetchErrorOf(facts));
    // The error page of a failed status is kept; a broken transfer leaves nothing usable.
    if (facts.code == CURLE_OK) result.body = std::move(body);
    // The name of the address's own host (not of a redirect's) is known not to be found.
    if (facts.code == CURLE_COULDNT_RESOLVE_HOST && facts.redirects == 0)
      impl.options.unresolvedHosts->Remember(host, result.error);
    return result;
  }
}

}  // namespace zandrel
