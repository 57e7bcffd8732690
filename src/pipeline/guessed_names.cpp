/*
 * Spends the failure budget of one stylesheet's or script's names. DownloadOnBudget downloads the
 * names in order, counting failures in a row. It announces names to the fetcher only as far as the
 * budget left could still reach, and marks the rest not requested once the budget is spent.
 * PrefetchRange copies a slice of the names and passes it to Prefetch or PrefetchFirst.
 */
#include "pipeline/guessed_names.h"

#include <algorithm>
#include <string>

#include "paths/request_address_of.h"

namespace zandrel {
namespace {

// Announces names[from, until) to the fetcher, behind the files announced before or ahead.
void PrefetchRange(Downloader& downloader, const ResourceList& names, size_t from, size_t until,
                   bool first = false) {
  // An empty or inverted range announces nothing.
  if (from >= until) return;
  const ResourceList range(names.begin() + static_cast<std::ptrdiff_t>(from),
                           names.begin() + static_cast<std::ptrdiff_t>(until));
  if (first)
    downloader.PrefetchFirst(range);
  else
    downloader.Prefetch(range);
}

}  // namespace

void PrefetchFirstGuesses(Downloader& downloader, const ResourceList& names) {
  PrefetchRange(downloader, names, 0, std::min(names.size(), kFailedGuessesInARow));
}

void DownloadGuesses(RunContext& run, Downloader& downloader, const ResourceList& names,
                     std::string_view prefix, std::string_view separator, bool first) {
  DownloadOnBudget(run, downloader, names, first, [&](const std::string& address) {
    return downloader.Download(address, DownloadForm::Plain, prefix, separator).ok;
  });
}

void DownloadOnBudget(RunContext& run, Downloader& downloader, const ResourceList& names,
                      bool first, const DownloadName& download) {
  size_t failedInARow = 0;
  size_t announced = 0;  // names[0, announced) were given to the fetcher
  for (size_t i = 0; i < names.size(); ++i) {
    // While a stop is requested the cut is not made; the remaining names go to the download
    // callback, which for Download skips them as cancelled.
    if (failedInARow >= kFailedGuessesInARow && !run.stop.stop_requested()) {
      for (size_t k = i; k < names.size(); ++k)
        run.state.ledger.MarkNotRequested(RequestAddressOf(names[k]));
      run.status.AppendLine("---->其余 " + std::to_string(names.size() - i) +
                            " 个地址未请求（已连续 " + std::to_string(kFailedGuessesInARow) +
                            " 个下载失败）");
      return;
    }
    // Were every name from here on to fail, these are the ones the budget still lets go out.
    const size_t allowed = std::min(names.size(), i + (kFailedGuessesInARow - failedInARow));
    if (allowed > announced) {
      PrefetchRange(downloader, names, std::max(announced, i), allowed, first);
      announced = allowed;
    }
    if (download(names[i]))
      failedInARow = 0;
    else
      ++failedInARow;
  }
}

}  // namespace zandrel
