// The one way a front end gets the HTTP client of a run.
#pragma once

#include <memory>
#include <stop_token>
#include <vector>

#include "net/curl_fetcher_options.h"
#include "net/http_cookie.h"
#include "run/fetch_settings.h"
#include "run/fetcher.h"

namespace zandrel {

// The fetcher of one run, following `settings`: with settings.jobs > 1 one that fetches ahead,
// that many at once (ParallelFetcher), otherwise one transfer at a time on the calling thread
// (CurlFetcher; also when the system gives no thread to fetch ahead with). `cookies` (the login
// window's) go with every request they match, besides those of settings.cookieFile. A request
// of `stop` ends the running transfers at once and fails every later Fetch as Cancelled. Throws
// std::runtime_error when libcurl cannot be set up.
std::unique_ptr<Fetcher> MakeFetcher(const FetchSettings& settings, std::stop_token stop,
                                     const std::vector<HttpCookie>& cookies = {});

// The same with the client's own limits as well (tests shorten them).
std::unique_ptr<Fetcher> MakeFetcher(const CurlFetcherOptions& options, std::stop_token stop = {});

}  // namespace zandrel
