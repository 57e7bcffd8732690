// The HTTP client: one GET per address on libcurl, one transfer at a time.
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
//
// Cookies: the cookie file and the options' cookies, and those added with AddCookie, go with
// every request they match. Cookies the servers set during the fetcher's life are kept and sent
// back, as the system cookie store of the original did.
//
// FetchResult.ok is false when nothing could be fetched or the final status is >= 400. The body
// is the whole body of the final response, also for a status >= 400 (the server's error page);
// it is "" when the transfer itself failed (a partial body is dropped). FetchResult.error says
// why it failed (FetchErrorOf: made from libcurl's result code and the response; the detail is
// libcurl's own message where the words show it).
//
// Stopping: Cancel(), or a stop of the token given to the constructor, ends a running transfer (or
// the wait before another try) at once, and makes every later Fetch fail as Cancelled without a
// request. A hostname that could not be looked up fails every later request to it at once
// (UnresolvedHosts, shared by the fetchers of one run).
//
// Threads: Fetch may be used by one thread at a time; AddCookie, AddCookieLine and Cancel may be
// called from any thread. No exception leaves a libcurl callback. curl_global_init runs once per
// process.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/curl_fetcher_options.h"
#include "net/http_cookie.h"
#include "net/request_form.h"
#include "run/fetcher.h"

namespace zandrel {

class CurlFetcher : public Fetcher {
 public:
  // A stop of `stop` cancels the fetcher.
  explicit CurlFetcher(CurlFetcherOptions options = {}, std::stop_token stop = {});
  ~CurlFetcher() override;
  CurlFetcher(const CurlFetcher&) = delete;
  CurlFetcher& operator=(const CurlFetcher&) = delete;

  FetchResult Fetch(const std::string& address) override;

  // Adds a cookie for every later request (applied at the start of the next Fetch). Returns
  // false, and adds nothing, for a cookie NetscapeCookieLine refuses.
  bool AddCookie(const HttpCookie& cookie);
  // A Netscape cookie-file line ("domain\tTRUE\t/\tFALSE\t0\tname\tvalue") or a "Set-Cookie:"
  // header line. Returns false, and adds nothing, for a line IsCookieLine refuses.
  bool AddCookieLine(std::string_view line);

  // Any thread: the running fetch (if any) ends at once and every later one fails, as Cancelled.
  void Cancel();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zandrel
