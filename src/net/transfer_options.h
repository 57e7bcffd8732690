// How the HTTP client is set up: the run's fetch settings, and the client's own limits, which
// the run does not choose (tests shorten them).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "run/cookie.h"
#include "run/fetch_settings.h"

namespace zandrel {

struct TransferOptions : FetchSettings {
  // Further cookies, sent with every request where they match (besides those of cookieFile).
  std::vector<Cookie> cookies;

  // No connection within this (or within `timeout`, when that is shorter): ConnectTimeout.
  std::chrono::milliseconds connectTimeout{15000};
  // Connected, the transfer is given up when fewer than lowSpeedLimit bytes/s arrive for
  // `timeout` (also while waiting for the first byte of the answer). libcurl counts whole
  // seconds and averages over the last few, so bytes that came before a stall put the end off
  // by a second or two. A timeout of 0 or less gives nothing up.
  long lowSpeedLimit = 1;
  // Largest body accepted, counted while receiving (256 MiB).
  std::uint64_t maxBodyBytes = std::uint64_t{256} * 1024 * 1024;
  long maxRedirects = 10;
  // Called before a body grows to the given number of bytes. It may throw std::bad_alloc, as a
  // failed allocation of the body would: the transfer then fails as OutOfMemory (tests make one
  // body fail this way).
  std::function<void(std::uint64_t)> beforeBodyGrows;

  // Connections at once to one host (scheme, host and port); `jobs` is the limit of all of them.
  long maxPerHost = 6;
  // Announced addresses stop starting while the results held for later Fetch calls exceed this;
  // an address a Fetch waits for always starts.
  std::uint64_t maxAheadBytes = std::uint64_t{32} * 1024 * 1024;
};

}  // namespace zandrel
