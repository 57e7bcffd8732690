/*
 * Wraps a parallel fetcher that carries the login cookies, and adds a stop flag that turns every
 * later fetch into an immediate cancellation.
 */
#include "gui/run_fetcher.h"

#include "net/curl_fetcher.h"

namespace zandrel::gui {

RunFetcher::RunFetcher(const std::vector<HttpCookie>& cookies) {
  for (const HttpCookie& cookie : cookies) parallel_.AddCookie(cookie);
}

FetchResult RunFetcher::Fetch(const std::string& address) {
  // Checked before each fetch, so after Stop no new transfer starts.
  if (stopped_) return FetchResult{false, std::string(), {FetchError::Kind::Cancelled, 0, {}}};
  return parallel_.Fetch(address);
}

void RunFetcher::Prefetch(const std::vector<std::string>& addresses) {
  if (!stopped_) parallel_.Prefetch(addresses);
}

}  // namespace zandrel::gui
