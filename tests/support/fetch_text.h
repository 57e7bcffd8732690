// A fetch result's failure in the words of the status lines; "" for a fetch that succeeded.
#pragma once

#include <string>

#include "run/fetcher.h"

namespace zandrel::testing {

inline std::string Why(const FetchResult& result) {
  return result ? std::string() : FetchErrorText(result.error());
}

}  // namespace zandrel::testing
