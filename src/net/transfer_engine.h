// The HTTP client of a run: one transfer engine. One thread drives one libcurl multi handle for
// every transfer of the run; one share handle gives them all the same cookies, looked-up names
// and TLS sessions, so a cookie a server sets goes with every later request it matches, whatever
// the number of jobs.
//
// Request form: "GET <path> HTTP/1.0", the settings' user agent (by default the MSIE 6 one of
// kDefaultUserAgent), "Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache", then the
// settings' extra headers (RequestHeaderLines), no Accept-Encoding (the body arrives as the
// server has it). Redirects are followed (at most 10), TLS certificates and host names are
// verified, only http and https are spoken (also after a redirect), "./" and "../" path segments
// are resolved as a browser does (CURLOPT_PATH_AS_IS is never set). Bytes that may not stand in a
// URL are percent-encoded before the request (EncodeAddressForRequest). Each request has a
// connection of its own (HTTP/1.0; a connection the server leaves open is not reused).
//
// Proxies: ProxyMode::Environment lets libcurl read http_proxy, https_proxy, all_proxy and
// no_proxy; ProxyMode::None goes straight to every server; ProxyMode::Given uses `proxy`
// ("" = none) and `noProxy`.
//
// Tries: a file is tried up to `tries` times, `retryDelay` apart, after a failed connection, a
// timeout, a connection broken off or a 5xx status (WorthAnotherTry); a 4xx status, a host name
// that was not found and every other failure are final. The result is that of the last attempt.
// A host name that could not be looked up fails every later request to it at once, with the same
// reason (libcurl's name cache keeps only the names it found).
//
// Order and memory:
// - Up to `jobs` transfers run at once (the multi handle's connection limit; 1 = one at a time),
//   at most `maxPerHost` to one host.
// - Prefetch(addresses) queues the addresses, in the given order, behind those queued before;
//   PrefetchFirst(addresses) ahead of them. With one job nothing is fetched ahead: each address
//   is fetched when it is asked for.
// - Fetch(address) returns the result: at once when it is held, after waiting when it is in
//   flight; a queued address moves to the front of the queue, and an address that was never
//   queued is queued at the front, so what the run waits for always starts next.
// - An address (compared as its request goes out, RequestAddressOf) is fetched from the network
//   once: announcing it again, before or after it was taken, starts nothing. Its result is held
//   until one Fetch takes it, and then let go; the run keeps what it saved on disk, so a Fetch of
//   an address taken before is a new request.
// - Announced addresses stop starting while the results held for later Fetch calls exceed
//   `maxAheadBytes`; an address a Fetch waits for always starts. So the memory in use stays near
//   maxAheadBytes + the transfers in flight.
//
// Stopping: a stop of the token given to the constructor drops the queue, removes every running
// transfer at once (also one waiting to be tried again) and makes every later Fetch of an address
// not held yet fail at once as Cancelled, without a request; results already held are still
// handed out.
//
// Threads: Fetch, Prefetch and AddCookie may be called from any thread. The destructor drops the
// queue, removes the running transfers, ends the engine's thread and wakes any Fetch still
// waiting (Cancelled). Nothing a transfer throws ends the engine: it becomes the failure of that
// address. curl_global_init runs once per process.
#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "net/request_form.h"
#include "net/transfer_options.h"
#include "run/cookie.h"
#include "run/fetcher.h"

namespace zandrel {

class TransferEngine : public Fetcher {
 public:
  // Starts the engine's thread: throws std::system_error when the system gives none, and
  // std::runtime_error when libcurl cannot be set up. A stop of `stop` stops the engine.
  explicit TransferEngine(TransferOptions options = {}, std::stop_token stop = {});
  ~TransferEngine() override;
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  FetchResult Fetch(const std::string& address) override;
  void Prefetch(const std::vector<std::string>& addresses) override;
  // Queues the addresses never seen before, in the given order, ahead of those queued already.
  void PrefetchFirst(const std::vector<std::string>& addresses) override;
  bool FetchesAhead() const override;

  // Adds a cookie for every later request it matches. Returns the reason, and adds nothing, for
  // a cookie NetscapeCookieLine refuses.
  Result<void, CookieLineError> AddCookie(const Cookie& cookie);

  // Bytes of the results held for later Fetch calls.
  std::uint64_t HeldBytes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zandrel
