// The hosts whose names could not be looked up during a run, shared by the fetchers of that run:
// a later request to one of them fails at once with the same reason instead of asking the name
// server again (a page may name hundreds of files on one dead host).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "run/fetch_error.h"

namespace zandrel {

class UnresolvedHosts {
 public:
  // Why the host (a lower-case host name) could not be looked up; nullopt when it was not tried
  // or was found.
  std::optional<FetchError> ErrorFor(const std::string& host) const;
  void Remember(const std::string& host, const FetchError& error);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, FetchError> errors_;
};

}  // namespace zandrel
