// What a front end asks of one run: the page, where its copy goes, and how requests are made.
// Plain data; the runner turns it into the run's job.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/page_renderer.h"
#include "run/fetch_settings.h"
#include "run/grab_job.h"
#include "run/run_limits.h"

namespace zandrel {

struct RunSettings {
  // As the user gave it; the preparation trims it.
  std::string address;
  // The page file; the copy's other files go beside it.
  std::string pageSavePath;
  SaveLayout layout = SaveLayout::ByFileType;
  bool writeMappingLog = false;
  // Where "对应日志.txt" goes; "" = the folder of the page.
  std::string mappingLogFolder;
  std::uint64_t maxFiles = kDefaultMaxFiles;
  std::uint64_t maxBytes = kDefaultMaxBytes;
  // "" = the page is fetched; else it is taken from this file (saved per its declared charset).
  std::string sourceFile;
  FetchSettings fetch;
  // The page loaded in the browser first (render mode, snapshot), with the front end's browser.
  RenderMode render = RenderMode::Off;
  std::chrono::seconds renderTimeout{20};
  // Cookies the browser sends besides those of fetch.cookieFile (the login window's).
  std::vector<Cookie> renderCookies;
};

}  // namespace zandrel
