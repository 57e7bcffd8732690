// The hosts whose names could not be looked up during a run, shared by the fetchers of that run:
// a later request to one of them fails at once with the same reason instead of asking the name
// server again (a page may name hundreds of files on one dead host).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zandrel {

class UnresolvedHosts {
 public:
  // Why the host (a lower-case host name) could not be looked up; nullopt when it was not tried
  // or was found.
  std::optional<std::string> ReasonFor(const std::string& host) const;
  void Remember(const std::string& host, const std::string& reason);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::string> reasons_;
};

}  // namespace zandrel
