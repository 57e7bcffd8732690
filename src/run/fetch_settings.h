// How a run's requests are made: the settings a front end gives and the HTTP client follows.
// Plain data, so that the runner can hold them without knowing the client.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zandrel {

// The user agent of the request form when none is given.
inline constexpr const char* kDefaultUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

enum class ProxyMode {
  Environment,  // http_proxy, https_proxy and no_proxy of the environment
  None,         // every request goes straight to its server
  Given,        // `proxy` (the window: the system's settings as the toolkit reads them)
};

struct FetchSettings {
  std::string userAgent = kDefaultUserAgent;
  // One more request header each, "NAME: VALUE", sent with every request.
  std::vector<std::string> extraHeaders;
  // A file is given up when no byte arrives for this long.
  std::chrono::seconds timeout{30};
  // Attempts per file, counting the first: a connection failure, a timeout and a 5xx status are
  // tried again after retryDelay; a 4xx status never is.
  int tries = 2;
  std::chrono::milliseconds retryDelay{1000};
  ProxyMode proxyMode = ProxyMode::Environment;
  std::string proxy;    // "http://host:port" for ProxyMode::Given; "" = none
  std::string noProxy;  // hosts that bypass a given proxy (comma list), ProxyMode::Given only
  // Downloads at once; 1 = one at a time.
  int jobs = 8;
  // A Netscape cookie file sent with every request it matches; "" = none.
  std::string cookieFile;
};

}  // namespace zandrel
