// Everything of a run after the page is saved: scans, downloads, rewriting.
//
// A page's files are downloaded first and rewritten after: a copy of several pages (its frames'
// documents, the pages it links to) downloads every page before it rewrites any, so a shared file
// is scanned as it came, is saved once and is rewritten once, and a link between two pages of the
// copy can lead to a file that is there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rewrite/localize.h"
#include "run/run_context.h"
#include "scan/found_reference.h"

namespace zandrel {

// The frame levels a copy holds: a frame's document, a frame of it, and one more.
inline constexpr int kFrameLevels = 3;

// A page of the copy whose files are downloaded: what its rewriting needs.
struct SavedPage {
  // The job of a frame's document or of a linked page; the start page's is the run's own.
  std::unique_ptr<GrabJob> ownJob;
  Stepping stepping = Stepping::Byte;
  std::string baseAddress;
  PackedReferences pageReferences;
  ResourceList stylesheetList;
  PackedReferences stylesheetImages, stylesheetImports;
  std::vector<ScriptToRewrite> scripts;
  PackedReferences scriptImages;
  // The ranges of pageReferences that the scan of the page's <script> blocks found.
  std::vector<ReferenceRange> pageScriptNames;
  // The pages it links to (<a, <area), absolute, in document order.
  std::vector<std::string> links;
  // Its frames' documents that were saved as pages, each with its own files.
  std::vector<SavedPage> frames;
};

// The job of another page of the copy: the run's settings and save folder, the page's address and
// folder, and its file (`name` under the save folder).
std::unique_ptr<GrabJob> JobForPage(const GrabJob& run, const std::string& address,
                                    const std::string& name);

// Scans the saved page (run.job's), downloads its files, then its frames' documents of the same
// host and port with theirs, down to kFrameLevels (`frameLevel` is the page's own: 0 for a page,
// 1 for a frame's document). The run state is the page's during the scans; the page's stepping and
// base address are kept in the result.
SavedPage DownloadPageFiles(RunContext& run, int frameLevel = 0);

// Rewrites the page, its frames' documents and the files they saved, each file once in the run.
// The run state's stepping and base address are the page's while it is rewritten.
void RewritePage(RunContext& run, const SavedPage& page);

// One page: DownloadPageFiles, RewritePage, "所有本地化文件完成！".
void RunResourcePipeline(RunContext& run);

}  // namespace zandrel
