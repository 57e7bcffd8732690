// What a front end asks of a site copy: the pages the start page links to, copied with it.
#pragma once

#include <cstddef>
#include <string>

#include "run/fetch_settings.h"

namespace zandrel {

inline constexpr int kDefaultSiteLevel = 1;
inline constexpr int kMaxSiteLevel = 10;
inline constexpr std::size_t kDefaultMaxPages = 100;

struct SiteSettings {
  // Off: the run copies the start page alone (and its frames).
  bool copyLinkedPages = false;
  // How many links deep from the start page (1: the pages it links to), 1 .. kMaxSiteLevel.
  int level = kDefaultSiteLevel;
  // Pages per copy, the start page included.
  std::size_t maxPages = kDefaultMaxPages;
  // Off: only pages under the start page's folder.
  bool includeParent = false;
  // The site's robots.txt says which pages may be copied.
  bool readRobots = true;
  // Whose rules of robots.txt apply: the user agent the run's requests send.
  std::string userAgent = kDefaultUserAgent;
};

}  // namespace zandrel
