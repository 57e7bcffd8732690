#include "net/transfer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace zandrel {
namespace {

// A Content-Length up to this is reserved before the body arrives.
constexpr std::uint64_t kLargestReservation = std::uint64_t{64} * 1024 * 1024;

template <typename Value>
void Set(CURL* easy, CURLoption option, Value value) {
  const CURLcode code = curl_easy_setopt(easy, option, value);
  if (code != CURLE_OK) {
    throw std::runtime_error(std::string("libcurl option refused: ") + curl_easy_strerror(code));
  }
}

void SetProxy(CURL* easy, const FetchSettings& settings) {
  switch (settings.proxyMode) {
    case ProxyMode::Environment:
      // libcurl reads http_proxy, https_proxy, all_proxy and no_proxy itself when no proxy is
      // set (HTTP_PROXY in capitals is ignored, as a server-side CGI could set it).
      return;
    case ProxyMode::None:
      Set(easy, CURLOPT_PROXY, "");  // "" also turns the environment's proxies off
      return;
    case ProxyMode::Given:
      Set(easy, CURLOPT_PROXY, settings.proxy.c_str());
      if (!settings.noProxy.empty()) Set(easy, CURLOPT_NOPROXY, settings.noProxy.c_str());
      return;
  }
}

}  // namespace

// libcurl's write callback. Nothing is thrown back into libcurl: a body that cannot be kept ends
// the transfer (anything but `bytes` aborts it; bytes > 0 here) with a reason of its own.
size_t Transfer::WriteBody(char* data, size_t size, size_t count, void* user) noexcept {
  auto* receiving = static_cast<Receiving*>(user);
  const size_t bytes = size * count;
  const std::uint64_t grown = receiving->body->size() + static_cast<std::uint64_t>(bytes);
  if (grown > receiving->cap) {
    receiving->tooLarge = true;
    return 0;
  }
  try {
    std::uint64_t announced = 0;
    if (receiving->body->empty()) {
      // Room for the whole body at once when the server says its length (and it is not absurd),
      // instead of copying it on every doubling.
      curl_off_t length = -1;
      curl_easy_getinfo(receiving->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (length > 0 && static_cast<std::uint64_t>(length) > grown &&
          static_cast<std::uint64_t>(length) <= std::min(receiving->cap, kLargestReservation))
        announced = static_cast<std::uint64_t>(length);
    }
    if (*receiving->beforeBodyGrows) (*receiving->beforeBodyGrows)(std::max(grown, announced));
    if (announced > 0) receiving->body->reserve(announced);
    receiving->body->append(data, bytes);
  } catch (const std::bad_alloc&) {
    receiving->outOfMemory = true;
    return 0;
  } catch (...) {
    receiving->callbackFailed = true;
    return 0;
  }
  return bytes;
}

Transfer::Transfer(const TransferOptions& options, curl_slist* headers, CURLSH* share,
                   std::string url)
    : url_(std::move(url)), beforeBodyGrows_(options.beforeBodyGrows), easy_(curl_easy_init()) {
  if (!easy_) throw std::bad_alloc();
  CURL* easy = easy_.get();
  receiving_.easy = easy;
  receiving_.body = &body_;
  receiving_.cap = options.maxBodyBytes;
  receiving_.beforeBodyGrows = &beforeBodyGrows_;

  Set(easy, CURLOPT_PRIVATE, static_cast<void*>(this));
  // Cookies, looked-up names and TLS sessions are those of the whole run.
  Set(easy, CURLOPT_SHARE, share);
  // Turns the cookie engine on for this handle (it reads no file: "" names none), so that the
  // shared cookies go out and the cookies the server sets are kept.
  Set(easy, CURLOPT_COOKIEFILE, "");
  Set(easy, CURLOPT_URL, url_.c_str());
  Set(easy, CURLOPT_NOSIGNAL, 1L);
  Set(easy, CURLOPT_HTTPGET, 1L);
  Set(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  Set(easy, CURLOPT_USERAGENT, options.userAgent.c_str());
  Set(easy, CURLOPT_HTTPHEADER, headers);
  SetProxy(easy, options);
  Set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  Set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // HTTP/1.0: one request per connection. A connection the server kept open is not reused;
  // reusing it races with the server closing it and made sound files fail in tests.
  Set(easy, CURLOPT_FORBID_REUSE, 1L);
  Set(easy, CURLOPT_FOLLOWLOCATION, 1L);
  Set(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
  Set(easy, CURLOPT_AUTOREFERER, 0L);
  Set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  Set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // No byte can arrive before the connection is made, so the timeout bounds the connect too.
  auto connectTimeout = options.connectTimeout;
  if (options.timeout.count() > 0)
    connectTimeout = std::min<std::chrono::milliseconds>(connectTimeout, options.timeout);
  Set(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
  Set(easy, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimit);
  // A timeout of 0 (or less) gives nothing up.
  const auto lowSpeedTime = std::max<std::chrono::seconds::rep>(options.timeout.count(), 0);
  Set(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(lowSpeedTime));
  Set(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  Set(easy, CURLOPT_WRITEFUNCTION, &Transfer::WriteBody);
  Set(easy, CURLOPT_WRITEDATA, static_cast<void*>(&receiving_));
  Set(easy, CURLOPT_ERRORBUFFER, errorText_);
}

void Transfer::Reset() {
  std::string().swap(body_);
  receiving_.tooLarge = false;
  receiving_.outOfMemory = false;
  receiving_.callbackFailed = false;
  errorText_[0] = '\0';
  retryAt.reset();
}

TransferFacts Transfer::Facts(CURLcode code) const {
  CURL* easy = easy_.get();
  TransferFacts facts;
  facts.code = code;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &facts.status);
  curl_off_t connectTime = 0;
  curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
  facts.connected = connectTime > 0;
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &facts.redirects);
  facts.tooLarge = receiving_.tooLarge;
  facts.outOfMemory = receiving_.outOfMemory;
  facts.callbackFailed = receiving_.callbackFailed;
  facts.errorText = errorText_;
  return facts;
}

}  // namespace zandrel
