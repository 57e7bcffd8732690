#include "net/curl_fetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "paths/address_parts.h"
#include "text/ascii.h"

namespace zandrel {
namespace {

bool MustEncode(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A Content-Length up to this is reserved before the body arrives.
constexpr std::uint64_t kLargestReservation = std::uint64_t{64} * 1024 * 1024;

// What a transfer collects; the callbacks get a pointer to it.
struct Transfer {
  CURL* curl = nullptr;
  std::string body;
  std::uint64_t cap = 0;
  const std::function<void(std::uint64_t)>* beforeBodyGrows = nullptr;
  bool tooLarge = false;
  bool outOfMemory = false;
  bool callbackFailed = false;
  const std::atomic<bool>* cancelled = nullptr;
};

// libcurl's write callback. Nothing is thrown back into libcurl: a body that cannot be kept ends
// the transfer (anything but `bytes` aborts it; bytes > 0 here) with a reason of its own.
size_t WriteBody(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (transfer->body.size() + static_cast<std::uint64_t>(bytes) > transfer->cap) {
    transfer->tooLarge = true;
    return 0;
  }
  try {
    const std::uint64_t grown = transfer->body.size() + static_cast<std::uint64_t>(bytes);
    std::uint64_t announced = 0;
    if (transfer->body.empty()) {
      // Room for the whole body at once when the server says its length (and it is not absurd),
      // instead of copying it on every doubling.
      curl_off_t length = -1;
      curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (length > 0 && static_cast<std::uint64_t>(length) > grown &&
          static_cast<std::uint64_t>(length) <= std::min(transfer->cap, kLargestReservation)) {
        announced = static_cast<std::uint64_t>(length);
      }
    }
    if (*transfer->beforeBodyGrows) (*transfer->beforeBodyGrows)(std::max(grown, announced));
    if (announced > 0) transfer->body.reserve(announced);
    transfer->body.append(data, bytes);
  } catch (const std::bad_alloc&) {
    transfer->outOfMemory = true;
    return 0;
  } catch (...) {
    transfer->callbackFailed = true;
    return 0;
  }
  return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  return transfer->cancelled->load() ? 1 : 0;
}

// The address libcurl is given: encoded, parsed, scheme http or https; "" when invalid.
std::string CheckedAddress(const std::string& address) {
  const std::string encoded = EncodeAddressForRequest(address);
  if (encoded.empty()) return "";
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url) return "";
  if (curl_url_set(url.get(), CURLUPART_URL, encoded.c_str(), CURLU_GUESS_SCHEME) != CURLUE_OK) {
    return "";
  }
  char* scheme = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return "";
  const std::string schemeText = scheme;
  curl_free(scheme);
  if (schemeText != "http" && schemeText != "https") return "";
  char* host = nullptr;
  if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return "";
  const bool hasHost = host[0] != '\0';
  curl_free(host);
  if (!hasHost) return "";
  char* full = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &full, 0) != CURLUE_OK) return "";
  std::string result = full;
  curl_free(full);
  return result;
}

// The failure of a finished transfer from its libcurl result. `connected`: a connection was
// made; `answered`: an HTTP status line arrived (so a refused protocol is a redirect's).
FetchError ErrorFor(CURLcode code, const char* errorText, bool connected, bool answered) {
  using Kind = FetchError::Kind;
  std::string detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
  auto with = [&](Kind kind) { return FetchError{kind, 0, std::move(detail)}; };
  auto bare = [](Kind kind) { return FetchError{kind, 0, {}}; };
  switch (code) {
    case CURLE_URL_MALFORMAT:
      return bare(Kind::InvalidAddress);
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Only http and https addresses are requested, so this is either a redirect to another
      // scheme or a reply without a status line (HTTP/0.9), which is a bad reply.
      return with(answered ? Kind::UnsupportedProtocol : Kind::BadReply);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_INTERFACE_FAILED:
      return with(Kind::ConnectFailed);
    case CURLE_OPERATION_TIMEDOUT:
      return bare(connected ? Kind::Timeout : Kind::ConnectTimeout);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return with(Kind::ConnectionBroken);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return with(Kind::BadReply);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return with(Kind::Tls);
    case CURLE_FILESIZE_EXCEEDED:
      return bare(Kind::TooLarge);
    case CURLE_TOO_MANY_REDIRECTS:
      return bare(Kind::TooManyRedirects);
    case CURLE_ABORTED_BY_CALLBACK:
      return bare(Kind::Cancelled);
    default:
      return with(Kind::Other);
  }
}

void SetOrThrow(CURLcode code) {
  if (code != CURLE_OK) {
    throw std::runtime_error(std::string("libcurl option refused: ") + curl_easy_strerror(code));
  }
}

}  // namespace

std::string NetscapeCookieLine(const HttpCookie& cookie) {
  for (const std::string* field : {&cookie.name, &cookie.value, &cookie.domain, &cookie.path}) {
    if (field->find_first_of(std::string_view("\t\r\n\0", 4)) != std::string::npos) return "";
  }
  if (cookie.name.empty() || cookie.domain.empty()) return "";
  const bool subdomains = cookie.domain.front() == '.';
  std::string line;
  if (cookie.httpOnly) line += "#HttpOnly_";
  line += cookie.domain;
  line += subdomains ? "\tTRUE\t" : "\tFALSE\t";
  line += cookie.path.empty() ? "/" : cookie.path;
  line += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
  line += std::to_string(cookie.expires < 0 ? 0 : cookie.expires);
  line += "\t" + cookie.name + "\t" + cookie.value;
  return line;
}

std::string EncodeAddressForRequest(std::string_view written) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // A "\\" in the path is a "/", as a browser reads it; the scheme and host stay as they are.
  const std::string slashed = WithSlashes(written);
  const std::string_view address = slashed;
  const size_t start = SplitAddress(address).pathStart;
  std::string result(address.substr(0, start));
  result.reserve(address.size() + 16);
  for (size_t i = start; i < address.size(); ++i) {
    const auto c = static_cast<unsigned char>(address[i]);
    if (MustEncode(c)) {
      result += '%';
      result += kHex[c >> 4];
      result += kHex[c & 0x0F];
    } else {
      result += static_cast<char>(c);
    }
  }
  return result;
}

CurlGlobal::CurlGlobal() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    throw std::runtime_error("curl_global_init failed");
  }
}

CurlGlobal::~CurlGlobal() { curl_global_cleanup(); }

void EnsureCurlGlobalInit() { static CurlGlobal global; }

CurlFetcher::CurlFetcher(CurlFetcherOptions options) : options_(std::move(options)) {
  EnsureCurlGlobalInit();
  if (!options_.unresolvedHosts) options_.unresolvedHosts = std::make_shared<UnresolvedHosts>();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) throw std::runtime_error("curl_easy_init failed");
  curl_ = curl;

  curl_slist* headers = nullptr;
  for (const char* header : {"Accept: */*", "Cache-Control: no-cache", "Pragma: no-cache"}) {
    curl_slist* next = curl_slist_append(headers, header);
    if (next == nullptr) {
      curl_slist_free_all(headers);
      curl_easy_cleanup(curl);
      throw std::runtime_error("curl_slist_append failed");
    }
    headers = next;
  }
  headers_ = headers;

  try {
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L));
    SetOrThrow(
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0)));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_USERAGENT, kHttpUserAgent));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_PROXY, ""));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_NOPROXY, "*"));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    // HTTP/1.0: one request per connection. A connection the server kept open is not reused;
    // reusing it races with the server closing it and made sound files fail in tests.
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options_.maxRedirects));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_AUTOREFERER, 0L));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                                static_cast<long>(options_.connectTimeout.count())));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, options_.lowSpeedLimit));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                                static_cast<long>(options_.lowSpeedTime.count())));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                                static_cast<curl_off_t>(options_.maxBodyBytes)));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L));
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress));
    // The cookie engine is always on, so cookies the servers set during a run are sent back
    // (as the system cookie store of the original did); with a file, the file is read too.
    SetOrThrow(curl_easy_setopt(curl, CURLOPT_COOKIEFILE, options_.cookieFile.c_str()));
  } catch (...) {
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    throw;
  }

  // The transfer runs on a multi handle of its own, so RequestCancel can wake it at once.
  multi_ = curl_multi_init();
  if (multi_ == nullptr) {
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    throw std::runtime_error("curl_multi_init failed");
  }

  for (const std::string& line : options_.cookieLines) AddCookieLine(line);
  for (const HttpCookie& cookie : options_.cookies) AddCookie(cookie);
}

CurlFetcher::~CurlFetcher() {
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
  curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

bool CurlFetcher::AddCookie(const HttpCookie& cookie) {
  const std::string line = NetscapeCookieLine(cookie);
  if (line.empty()) return false;
  return AddCookieLine(line);
}

bool CurlFetcher::AddCookieLine(std::string_view line) {
  if (line.empty() || HasLineBreakOrNul(line)) return false;
  // Only cookie lines: libcurl reads "ALL", "SESS", "FLUSH" and "RELOAD" as commands.
  if (line.find('\t') == std::string_view::npos && !StartsWithIgnoreCase(line, "Set-Cookie:")) {
    return false;
  }
  std::lock_guard<std::mutex> lock(cookieMutex_);
  pendingCookieLines_.emplace_back(line);
  return true;
}

void CurlFetcher::ApplyPendingCookies() {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(cookieMutex_);
    lines.swap(pendingCookieLines_);
  }
  for (const std::string& line : lines) {
    curl_easy_setopt(static_cast<CURL*>(curl_), CURLOPT_COOKIELIST, line.c_str());
  }
}

void CurlFetcher::RequestCancel() {
  cancelled_.store(true);
  // Wakes a transfer that waits for the network (curl_multi_wakeup may be called from any
  // thread); the transfer then sees the flag and ends.
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

int CurlFetcher::PerformTransfer() {
  CURLM* multi = static_cast<CURLM*>(multi_);
  CURL* curl = static_cast<CURL*>(curl_);
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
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
      if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
        code = message->data.result;
        done = true;
      }
    }
    if (done) break;
    if (cancelled_.load()) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (running == 0) {
      code = CURLE_GOT_NOTHING;  // ended without a result: nothing usable arrived
      break;
    }
    // Waits for the network or libcurl's next timer, at most a second; RequestCancel wakes it.
    if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      code = CURLE_OUT_OF_MEMORY;
      break;
    }
  }
  curl_multi_remove_handle(multi, curl);
  return code;
}

FetchResult CurlFetcher::Fetch(const std::string& address) {
  using Kind = FetchError::Kind;
  FetchResult result;
  if (cancelled_.load()) {
    result.error.kind = Kind::Cancelled;
    return result;
  }
  const std::string url = CheckedAddress(address);
  if (url.empty()) {
    result.error.kind = Kind::InvalidAddress;
    return result;
  }
  const std::string host = AsciiLower(SplitAddress(url).hostName);
  if (auto error = options_.unresolvedHosts->ErrorFor(host)) {
    result.error = std::move(*error);
    return result;
  }
  ApplyPendingCookies();

  CURL* curl = static_cast<CURL*>(curl_);
  Transfer transfer;
  transfer.curl = curl;
  transfer.cap = options_.maxBodyBytes;
  transfer.beforeBodyGrows = &options_.beforeBodyGrows;
  transfer.cancelled = &cancelled_;
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

  const auto code = static_cast<CURLcode>(PerformTransfer());

  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t connectTime = 0;
  curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectTime);
  long redirects = 0;
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);

  if (code != CURLE_OK) {
    // Nothing usable arrived; a partial body is dropped: nothing is written for it.
    if (transfer.tooLarge) {
      result.error.kind = Kind::TooLarge;
    } else if (transfer.outOfMemory) {
      result.error.kind = Kind::OutOfMemory;
    } else if (transfer.callbackFailed) {
      result.error = {Kind::Other, 0, "无法保存收到的数据"};
    } else if (cancelled_.load() && code == CURLE_ABORTED_BY_CALLBACK) {
      result.error.kind = Kind::Cancelled;
    } else {
      result.error = ErrorFor(code, errorText, connectTime > 0, status != 0);
      // The name of the address's own host (not of a redirect's) is known not to be found.
      if (code == CURLE_COULDNT_RESOLVE_HOST && redirects == 0)
        options_.unresolvedHosts->Remember(host, result.error);
    }
    return result;
  }
  result.body = std::move(transfer.body);
  if (status >= 400) {
    result.error = {Kind::HttpStatus, static_cast<int>(status), {}};
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace zandrel
