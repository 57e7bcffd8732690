#include "net/make_fetcher.h"

#include <system_error>

#include "net/curl_fetcher.h"
#include "net/parallel_fetcher.h"

namespace zandrel {

std::unique_ptr<Fetcher> MakeFetcher(const CurlFetcherOptions& options, std::stop_token stop) {
  if (options.jobs > 1) {
    try {
      return std::make_unique<ParallelFetcher>(options, ParallelFetcherOptions{}, stop);
    } catch (const std::system_error&) {
      // No thread to fetch ahead with: one at a time.
    }
  }
  return std::make_unique<CurlFetcher>(options, stop);
}

std::unique_ptr<Fetcher> MakeFetcher(const FetchSettings& settings, std::stop_token stop,
                                     const std::vector<HttpCookie>& cookies) {
  CurlFetcherOptions options;
  static_cast<FetchSettings&>(options) = settings;
  options.cookies = cookies;
  return MakeFetcher(options, std::move(stop));
}

}  // namespace zandrel
