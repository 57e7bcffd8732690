// A fetcher for tests of the core: answers from a table (404 for anything else) and counts the
// requests per address.
#pragma once

#include <map>
#include <string>

#include "run/fetcher.h"

namespace zandrel::testing {

class TableFetcher : public Fetcher {
 public:
  FetchResult Fetch(const std::string& address) override {
    ++requests[address];
    const auto it = bodies.find(address);
    if (it == bodies.end()) return Failure(FetchError{FetchError::Kind::HttpStatus, 404, ""});
    return it->second;
  }
  std::map<std::string, std::string> bodies;
  std::map<std::string, int> requests;
};

}  // namespace zandrel::testing
