// The HTTP client: one GET per address on libcurl's easy interface.
//
// Request form: "GET <path> HTTP/1.0", the user agent
// kHttpUserAgent, "Accept: */*", "Cache-Control: no-cache" and "Pragma: no-cache", no proxy (also
// none from the environment), no Accept-Encoding (the body arrives as the server has it).
// Redirects are followed (at most 10), TLS certificates and host names are verified, only http
// and https are spoken (also after a redirect), "./" and "../" path segments are resolved as a
// browser does (CURLOPT_PATH_AS_IS is never set). Bytes that may not stand in a URL are
// percent-encoded before the request (EncodeAddressForRequest). Each request has a connection of
// its own (HTTP/1.0; a connection the server leaves open is not reused).
//
// Cookies: the options' cookie file and cookies, and those added with AddCookie, go with every
// request they match. Cookies the servers set during the fetcher's life are kept and sent back,
// as the system cookie store of the original did (per CurlFetcher: per worker in ParallelFetcher).
//
// FetchResult.ok is false when nothing could be fetched or the final status is >= 400. The body
// is the whole body of the final response, also for a status >= 400 (the server's error page);
// it is "" when the transfer itself failed (a partial body is dropped). FetchResult.error says
// why it failed (its words come from FetchErrorText):
//
//   HttpStatus           the final status, for any status >= 400
//   InvalidAddress       empty or malformed address, or a scheme other than http/https
//   ConnectFailed        host not found, connection refused, other connection errors
//   ConnectTimeout       no connection within the connect timeout
//   Timeout              connected, but fewer than 1 byte/s arrived for the low-speed time
//   ConnectionBroken     the server reset or closed the connection early (including a body
//                        shorter than its Content-Length), or sent nothing
//   BadReply             not an HTTP response (for example HTTP/0.9 or garbage)
//   Tls                  TLS handshake or certificate verification failed
//   TooLarge             the body is larger than the cap (with or without Content-Length)
//   TooManyRedirects     more than 10 redirects (a redirect loop)
//   UnsupportedProtocol  a redirect to a scheme other than http/https
//   OutOfMemory          the body could not be kept (an allocation failed)
//   Cancelled            RequestCancel() was called
//   Other                any other libcurl error
//
// The detail is libcurl's own (English) error message for the transfer, where the words show it.
//
// Threads: a CurlFetcher may be used by one thread at a time; AddCookie and RequestCancel may be
// called from any thread, and RequestCancel ends a running transfer at once (the transfer runs on
// a multi handle that it wakes). No exception leaves a libcurl callback. curl_global_init runs once
// per process (EnsureCurlGlobalInit).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/unresolved_hosts.h"
#include "run/fetcher.h"

namespace zandrel {

inline constexpr const char* kHttpUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// One cookie as the login window's browser holds it.
struct HttpCookie {
  std::string name;
  std::string value;
  // "example.com" matches that host only; ".example.com" also matches its sub-domains.
  std::string domain;
  std::string path = "/";
  bool secure = false;       // sent over https only
  bool httpOnly = false;     // kept for completeness; it changes nothing for a GET
  std::int64_t expires = 0;  // Unix time; 0 = a session cookie
};

// The Netscape cookie-file line of a cookie; "" when a field holds a tab, CR, LF or NUL, or the
// name or domain is empty (such a cookie cannot be written as a line).
std::string NetscapeCookieLine(const HttpCookie& cookie);

struct CurlFetcherOptions {
  // A Netscape-format cookie file read before the first request; "" = none. A missing or
  // unreadable file is ignored (libcurl's behaviour); the front end checks it first if it cares.
  std::string cookieFile;
  // Further cookies, sent with every request where they match: Netscape lines and records.
  std::vector<std::string> cookieLines;
  std::vector<HttpCookie> cookies;

  std::chrono::milliseconds connectTimeout{15000};
  // The transfer is aborted when fewer than lowSpeedLimit bytes/s arrive for lowSpeedTime
  // (also while waiting for the first byte of the answer). libcurl counts whole seconds.
  std::chrono::seconds lowSpeedTime{30};
  long lowSpeedLimit = 1;
  // Largest body accepted, counted while receiving (256 MiB).
  std::uint64_t maxBodyBytes = std::uint64_t{256} * 1024 * 1024;
  long maxRedirects = 10;
  // Called before a body grows to the given number of bytes. It may throw std::bad_alloc, as a
  // failed allocation of the body would: the transfer then fails as OutOfMemory (tests make one
  // body fail this way).
  std::function<void(std::uint64_t)> beforeBodyGrows;
  // The hosts of the run that could not be looked up, shared by its fetchers; a fetcher makes its
  // own when none is given.
  std::shared_ptr<UnresolvedHosts> unresolvedHosts;
};

// Reads every "\" before the query as "/" (WithSlashes), as a browser does, then percent-encodes,
// after the scheme and host, every byte that may not stand in a URL: bytes up to 0x20 (space and
// controls), 0x7F, bytes >= 0x80, and '"' '<' '>' '\' '^' '`' '{' '|' '}'.
// '%' stays as it is, so an address that is already encoded is unchanged. The scheme and host
// are left alone (libcurl handles international host names itself).
std::string EncodeAddressForRequest(std::string_view address);

// curl_global_init / curl_global_cleanup as an object. EnsureCurlGlobalInit keeps one in a
// function-local static; every CurlFetcher calls it, so nobody else needs to.
class CurlGlobal {
 public:
  CurlGlobal();
  ~CurlGlobal();
  CurlGlobal(const CurlGlobal&) = delete;
  CurlGlobal& operator=(const CurlGlobal&) = delete;
};
void EnsureCurlGlobalInit();

class CurlFetcher : public Fetcher {
 public:
  explicit CurlFetcher(CurlFetcherOptions options = {});
  ~CurlFetcher() override;
  CurlFetcher(const CurlFetcher&) = delete;
  CurlFetcher& operator=(const CurlFetcher&) = delete;

  FetchResult Fetch(const std::string& address) override;

  // Adds a cookie for every later request (through CURLOPT_COOKIELIST, applied at the start of
  // the next Fetch). Returns false, and adds nothing, for a cookie NetscapeCookieLine refuses.
  bool AddCookie(const HttpCookie& cookie);
  // A Netscape cookie-file line ("domain\tTRUE\t/\tFALSE\t0\tname\tvalue") or a "Set-Cookie:"
  // header line. Returns false for an empty line or one that holds CR, LF or NUL.
  bool AddCookieLine(std::string_view line);

  // Makes the running fetch (if any) end at once and every later one fail, as Cancelled. Any
  // thread.
  void RequestCancel();
  void Cancel() override { RequestCancel(); }

  const CurlFetcherOptions& options() const { return options_; }

 private:
  void ApplyPendingCookies();
  // Runs the prepared transfer to its end, or until RequestCancel; its libcurl result.
  int PerformTransfer();

  CurlFetcherOptions options_;
  void* curl_ = nullptr;     // CURL*
  void* headers_ = nullptr;  // curl_slist*
  void* multi_ = nullptr;    // CURLM*
  std::atomic<bool> cancelled_{false};
  std::mutex cookieMutex_;
  std::vector<std::string> pendingCookieLines_;
};

}  // namespace zandrel
