#include "net/unresolved_hosts.h"

namespace zandrel {

std::optional<std::string> UnresolvedHosts::ReasonFor(const std::string& host) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = reasons_.find(host);
  if (found == reasons_.end()) return std::nullopt;
  return found->second;
}

void UnresolvedHosts::Remember(const std::string& host, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  reasons_.emplace(host, reason);
}

}  // namespace zandrel
