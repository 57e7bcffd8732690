// The one way the core reaches the network: GET of one address.
#pragma once

#include <string>
#include <vector>

#include "run/fetch_error.h"

namespace zandrel {

struct FetchResult {
  bool ok = false;   // a body arrived and the final status is below 400
  std::string body;  // the response body as received (also for a failed status)
  FetchError error;  // why it failed, when not ok (FetchErrorText puts it into words)
};

class Fetcher {
 public:
  virtual ~Fetcher() = default;
  // Blocks until the address is fetched (or has failed).
  virtual FetchResult Fetch(const std::string& address) = 0;
  // Addresses the run will ask for soon, in the order it will ask; a fetcher may start them early.
  virtual void Prefetch(const std::vector<std::string>& addresses) { (void)addresses; }
  // Addresses the run may ask for (found by looking ahead); a fetcher may start them when it
  // has room.
  virtual void Hint(const std::vector<std::string>& addresses) { (void)addresses; }
  // Any thread: the fetch in progress ends at once, and every later one fails at once, without
  // a request (the run is being stopped).
  virtual void Cancel() {}
  // Whether announced addresses may start before they are asked for; when not, the run does not
  // look ahead for them.
  virtual bool FetchesAhead() const { return false; }
};

}  // namespace zandrel
