// What a finished transfer left behind, and what it means: the failure it is (a FetchError
// made from libcurl's result code and the response, never from libcurl's message text) and
// whether another attempt may do better.
#pragma once

#include <curl/curl.h>

#include <string>

#include "run/fetch_error.h"

namespace zandrel {

struct TransferFacts {
  CURLcode code = CURLE_OK;
  long status = 0;         // the final HTTP status; 0 when no status line arrived
  bool connected = false;  // a connection to the server (or proxy) was made
  long redirects = 0;      // redirects followed before the end
  // Why the body's own callback ended the transfer, when it did.
  bool tooLarge = false;        // the body grew past the cap
  bool outOfMemory = false;     // the body could not be kept
  bool callbackFailed = false;  // anything else went wrong while keeping it
  std::string errorText;        // libcurl's own words for this transfer, may be ""
};

// The failure of a transfer; Kind::Other with an empty detail never stands for success: call it
// only for a transfer that failed (Failed below).
FetchError FetchErrorOf(const TransferFacts& facts);

// A failed transfer: libcurl gave up, or the final status is 400 or above.
bool Failed(const TransferFacts& facts);

// Whether another attempt may succeed: no connection could be made (a host name that was not
// found is not tried again), the connection timed out or broke off, nothing arrived, or the
// server answered with a 5xx status. A 4xx status, a bad reply, TLS, the size cap, a redirect
// loop and a cancel are final.
bool WorthAnotherTry(const TransferFacts& facts);

}  // namespace zandrel
