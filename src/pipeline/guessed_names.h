// The names a stylesheet or a script holds (its images, the quoted image paths of a script) are
// guesses until a browser uses them: an icon sheet or a bundled script can name thousands of
// files that do not exist. Each stylesheet or script has a budget: once kFailedGuessesInARow of
// its names in a row have failed, the rest of them are not requested.
#pragma once

#include <functional>
#include <string_view>

#include "pipeline/downloader.h"
#include "run/run_context.h"

namespace zandrel {

inline constexpr size_t kFailedGuessesInARow = 20;

// Lets the fetcher start on the first names of one stylesheet or script: as many as may fail
// before the budget is spent.
void PrefetchFirstGuesses(Downloader& downloader, const ResourceList& names);

// Downloads the names of one stylesheet or script in order, each with its line (prefix + address
// + separator + outcome). A name that downloads resets the count of failures in a row; once it
// reaches kFailedGuessesInARow, the names left are entered in the ledger as not requested (their
// references are rewritten as failed files' are) and one line stands for them:
// "---->其余 N 个地址未请求（已连续 20 个下载失败）". The fetcher is let ahead only as far as the
// budget left allows, so no more than kFailedGuessesInARow failing requests in a row are sent.
// With `first`, the fetcher is let on to them ahead of the files announced before (a script's
// images, which the run waits for before the page's other files).
void DownloadGuesses(RunContext& run, Downloader& downloader, const ResourceList& names,
                     std::string_view prefix, std::string_view separator, bool first = false);

// Downloads one name of a budgeted list; true when its file was saved.
using DownloadName = std::function<bool(const std::string& address)>;

// As DownloadGuesses, each name downloaded by `download` (which posts its line).
void DownloadOnBudget(RunContext& run, Downloader& downloader, const ResourceList& names,
                      bool first, const DownloadName& download);

}  // namespace zandrel
