// The one way the core reaches the network: GET of one address.
#pragma once

#include <string>
#include <vector>

#include "run/fetch_error.h"
#include "run/result.h"

namespace zandrel {

// The body of the final response when it arrived whole with a status below 400; else why not
// (FetchErrorText puts it into words). The body of an error page is not kept: nothing uses it.
using FetchResult = Result<std::string, FetchError>;

class Fetcher {
 public:
  virtual ~Fetcher() = default;
  // Blocks until the address is fetched (or has failed).
  virtual FetchResult Fetch(const std::string& address) = 0;
  // Addresses the run will (or, found by looking ahead, may) ask for soon, in the order it will
  // ask; a fetcher may start them early. One it starts and is never asked for is fetched for
  // nothing, never saved.
  virtual void Prefetch(const std::vector<std::string>& addresses) { (void)addresses; }
  // The same for addresses the run needs before those announced already (the stylesheets a
  // stylesheet imports, which name more files in turn): a fetcher may start them first.
  virtual void PrefetchFirst(const std::vector<std::string>& addresses) { Prefetch(addresses); }
  // Whether announced addresses may start before they are asked for; when not, the run does not
  // look ahead for them.
  virtual bool FetchesAhead() const { return false; }
};

}  // namespace zandrel
