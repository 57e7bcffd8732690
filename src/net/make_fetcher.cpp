/*
 * Builds the run's Fetcher as a TransferEngine; the settings overload first wraps settings and
 * cookies into TransferOptions.
 */
#include "net/make_fetcher.h"

#include "net/transfer_engine.h"

namespace zandrel {

std::unique_ptr<Fetcher> MakeFetcher(const TransferOptions& options, std::stop_token stop) {
  return std::make_unique<TransferEngine>(options, std::move(stop));
}

std::unique_ptr<Fetcher> MakeFetcher(const FetchSettings& settings, std::stop_token stop,
                                     const std::vector<Cookie>& cookies) {
  TransferOptions options;
  // Assigns only the FetchSettings base; TransferOptions' own limits keep their defaults.
  static_cast<FetchSettings&>(options) = settings;
  options.cookies = cookies;
  return MakeFetcher(options, std::move(stop));
}

}  // namespace zandrel
