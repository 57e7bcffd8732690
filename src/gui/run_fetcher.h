// The HTTP client of a run started from the window: overlapping downloads that carry the login
// window's cookies. The run's stop request ends its transfers.
#pragma once

#include <memory>
#include <vector>

#include "net/curl_fetcher.h"
#include "run/fetch_settings.h"
#include "run/fetcher.h"

namespace zandrel::gui {

std::unique_ptr<Fetcher> MakeRunFetcher(const FetchSettings& settings,
                                        const std::vector<HttpCookie>& cookies);

}  // namespace zandrel::gui
