#include "net/curl_transfer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "net/request_form.h"

namespace zandrel {
namespace {

// A Content-Length up to this is reserved before the body arrives.
constexpr std::uint64_t kLargestReservation = std::uint64_t{64} * 1024 * 1024;

// What a running transfer collects; libcurl's callbacks get a pointer to it.
struct Receiving {
  CURL* easy = nullptr;
  std::string* body = nullptr;
  std::uint64_t cap = 0;
  const std::function<void(std::uint64_t)>* beforeBodyGrows = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
  bool tooLarge = false;
  bool outOfMemory = false;
  bool callbackFailed = false;
};

// libcurl's write callback. Nothing is thrown back into libcurl: a body that cannot be kept ends
// the transfer (anything but `bytes` aborts it; bytes > 0 here) with a reason of its own.
size_t WriteBody(char* data, size_t size, size_t count, void* user) noexcept {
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

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  return static_cast<Receiving*>(user)->cancelled->load() ? 1 : 0;
}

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

CurlTransfer::CurlTransfer(const CurlFetcherOptions& options)
    : maxBodyBytes_(options.maxBodyBytes),
      beforeBodyGrows_(options.beforeBodyGrows),
      easy_(curl_easy_init()),
      multi_(curl_multi_init()) {
  if (!easy_ || !multi_) throw std::bad_alloc();
  for (const std::string& line : RequestHeaderLines(options)) AppendHeader(headers_, line);

  CURL* easy = easy_.get();
  Set(easy, CURLOPT_NOSIGNAL, 1L);
  Set(easy, CURLOPT_HTTPGET, 1L);
  Set(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  Set(easy, CURLOPT_USERAGENT, options.userAgent.c_str());
  Set(easy, CURLOPT_HTTPHEADER, headers_.get());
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
  Set(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
  Set(easy, CURLOPT_NOPROGRESS, 0L);
  Set(easy, CURLOPT_XFERINFOFUNCTION, &Progress);
  // The cookie engine is always on, so cookies the servers set during a run are sent back
  // (as the system cookie store of the original did); with a file, the file is read too.
  Set(easy, CURLOPT_COOKIEFILE, options.cookieFile.c_str());
}

void CurlTransfer::AddCookieLine(const std::string& line) {
  curl_easy_setopt(easy_.get(), CURLOPT_COOKIELIST, line.c_str());
}

void CurlTransfer::Wake() { curl_multi_wakeup(multi_.get()); }

void CurlTransfer::Pause(std::chrono::milliseconds duration, const std::atomic<bool>& cancelled) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + duration;
  while (!cancelled.load()) {
    // Rounded up, so the wait is never shorter than asked for.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return;
    const int step = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1000));
    // With no transfer on the multi handle, this waits for the time given or for Wake.
    if (curl_multi_poll(multi_.get(), nullptr, 0, step, nullptr) != CURLM_OK) return;
  }
}

CURLcode CurlTransfer::Perform(const std::atomic<bool>& cancelled) {
  CURLM* multi = multi_.get();
  CURL* easy = easy_.get();
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode code = CURLE_OK;
  while (true) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_OUT_OF_MEMORY;
      break;
    }
    bool done = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        code = message->data.result;
        done = true;
      }
    }
    if (done) break;
    if (cancelled.load()) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (running == 0) {
      code = CURLE_GOT_NOTHING;  // ended without a result: nothing usable arrived
      break;
    }
    // Waits for the network or libcurl's next timer, at most a second; Wake ends it at once.
    if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      code = CURLE_OUT_OF_MEMORY;
      break;
    }
  }
  curl_multi_remove_handle(multi, easy);
  return code;
}

TransferFacts CurlTransfer::Get(const std::string& url, std::string& body,
                                const std::atomic<bool>& cancelled) {
  CURL* easy = easy_.get();
  Receiving receiving;
  receiving.easy = easy;
  receiving.body = &body;
  receiving.cap = maxBodyBytes_;
  receiving.beforeBodyGrows = &beforeBodyGrows_;
  receiving.cancelled = &cancelled;
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &receiving);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &receiving);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);

  TransferFacts facts;
  facts.code = Perform(cancelled);

  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &facts.status);
  curl_off_t connectTime = 0;
  curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
  facts.connected = connectTime > 0;
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &facts.redirects);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);

  facts.tooLarge = receiving.tooLarge;
  facts.outOfMemory = receiving.outOfMemory;
  facts.callbackFailed = receiving.callbackFailed;
  facts.cancelled = cancelled.load() && facts.code == CURLE_ABORTED_BY_CALLBACK;
  facts.errorText = errorText;
  return facts;
}

}  // namespace zandrel
