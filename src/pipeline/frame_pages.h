// The documents of a page's frames: part of the page. A frame of the page's own scheme, host and
// port is downloaded after the page's other files, saved at its path from the copy's start folder
// and handled as a page of its own (its files downloaded through the same ledger, its frames in
// turn); one that is not HTML is saved as a file of the other kind. Frames of other hosts, and
// frames whose download failed, keep their web addresses.
#pragma once

#include <string>
#include <vector>

#include "pipeline/downloader.h"
#include "pipeline/resource_pipeline.h"

namespace zandrel {

// Downloads the documents of `frames` (absolute addresses in document order) for the page of
// run.job, with the line "开始下载框架网页..." and one line per document as for images; those
// saved as pages are scanned and their files downloaded (DownloadPageFiles, at `frameLevel`).
// A document that is a page of the copy already is not downloaded again. Leaves the run state to
// the last frame's document.
std::vector<SavedPage> DownloadFramePages(RunContext& run, Downloader& downloader,
                                          const std::vector<std::string>& frames, int frameLevel);

// The name of a file of the other kind for the address: in the by-type layout under "other/",
// in the by-page-path layout the name it gives.
std::string OtherKindPath(const std::string& address, const GrabJob& job, const RunState& state);

}  // namespace zandrel
