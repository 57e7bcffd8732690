#include "gui/run_fetcher.h"

#include "net/parallel_fetcher.h"

namespace zandrel::gui {

std::unique_ptr<Fetcher> MakeRunFetcher(const FetchSettings& settings,
                                        const std::vector<HttpCookie>& cookies) {
  CurlFetcherOptions http;
  http.cookieFile = settings.cookieFile;
  http.cookies = cookies;
  http.lowSpeedTime = settings.timeout;
  return std::make_unique<ParallelFetcher>(http, settings.jobs);
}

}  // namespace zandrel::gui
