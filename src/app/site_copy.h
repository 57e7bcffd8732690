// A site copy: after the start page, the pages it links to, breadth first and in document order,
// into the same copy with one ledger and one HTTP client, each page saved at its path from the
// start page's folder; links between the copied pages lead to their files once every page is
// saved.
#pragma once

#include <string>
#include <vector>

#include "app/page_renderer.h"
#include "app/site_settings.h"
#include "run/run_context.h"

namespace zandrel {

// A page of a copy: its address and its file on disk.
struct CopiedPage {
  std::string address;
  std::string file;
};

// The line said once when the copy holds `maxPages` pages and more were linked.
std::string PageLimitLine(std::size_t maxPages);

// Runs on the saved start page (run.job's) instead of RunResourcePipeline. A linked page (the
// href= of <a and <area, fragment dropped, each request address once) is copied when it is on the
// start page's scheme, host and port, under its folder (unless includeParent), allowed by the
// site's robots.txt (unless readRobots is off; a robots.txt that cannot be fetched allows all),
// within `level` links and `maxPages` pages, and answers with HTML from the same site. Each page
// gets "开始下载第 N 个网页：ADDRESS" and then the lines of a single page; a page that fails is a
// failed file of the run. Ends with "所有本地化文件完成！" and "网站复制完成：网页 P 个，文件 F
// 个，失败 E 个". `pages` gets every copied page, the start page first.
void CopySite(RunContext& run, const RenderPlan& render, const SiteSettings& site,
              std::vector<CopiedPage>& pages);

}  // namespace zandrel
