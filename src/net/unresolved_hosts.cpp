/*
 * Holds each host's first recorded lookup failure under one mutex. ErrorFor returns a copy of it,
 * and Remember keeps the earlier error when a host is given again.
 */
#include "net/unresolved_hosts.h"

namespace zandrel {

std::optional<FetchError> UnresolvedHosts::ErrorFor(const std::string& host) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = errors_.find(host);
  if (found == errors_.end()) return std::nullopt;
  return found->second;
}

void UnresolvedHosts::Remember(const std::string& host, const FetchError& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  errors_.emplace(host, error);
}

}  // namespace zandrel
