// The one way a front end gets the HTTP client of a run.
#pragma once

#include <memory>
#include <stop_token>
#include <vector>

#include "net/transfer_options.h"
#include "run/cookie.h"
#include "run/fetch_settings.h"
#include "run/fetcher.h"

namespace zandrel {

// The transfer engine of one run, following `settings` (settings.jobs transfers at once).
// `cookies` (the login window's) go with every request they match, besides those of
// settings.cookieFile. A request of `stop` ends the running transfers at once and fails every
// later Fetch as Cancelled. Throws std::runtime_error when libcurl cannot be set up, and
// std::system_error when the system gives no thread.
std::unique_ptr<Fetcher> MakeFetcher(const FetchSettings& settings, std::stop_token stop,
                                     const std::vector<Cookie>& cookies = {});

// The same with the client's own limits as well (tests shorten them).
std::unique_ptr<Fetcher> MakeFetcher(const TransferOptions& options, std::stop_token stop = {});

}  // namespace zandrel
