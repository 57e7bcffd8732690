#include "rewrite/localize.h"

#include <unordered_set>

#include "paths/address.h"
#include "paths/address_parts.h"
#include "paths/local_path.h"
#include "paths/request_address.h"
#include "rewrite/page_links.h"
#include "rewrite/replacement_pass.h"
#include "rewrite/text_steps.h"
#include "run/file_io.h"

namespace zandrel {
namespace {

// Reads a saved file for rewriting. A missing file (its download failed) is skipped without a
// line; one that exists but cannot be read is skipped with a line and never overwritten.
std::optional<std::string> ReadForRewrite(RunContext& run, const std::string& diskPath) {
  bool exists = false;
  auto text = ReadWholeFile(diskPath, &exists);
  if (!text && exists) run.status.AppendLine("跳过无法读取的文件： " + diskPath);
  return text;
}

// Whether the run tried the address and saved nothing (or left it out).
bool DownloadFailed(const RunContext& run, const std::string& address) {
  const DownloadLedger::Entry* entry = run.state.ledger.Find(RequestAddressOf(address));
  return entry && entry->state != DownloadLedger::State::Saved;
}

// What a reference to the address becomes: the file's local path with the reference's fragment
// (the query is not part of a saved name); for a file that could not be saved, its absolute
// address as it was requested, so the copy still finds it on the web.
std::string ReferenceTo(RunContext& run, const std::string& address) {
  if (DownloadFailed(run, address)) return WithoutDotSegments(address);
  std::string local = ToForwardSlashes(LocalPath(address, run.job, run.state), run.state.stepping);
  const size_t hash = address.find('#', SplitAddress(address).pathStart);
  if (hash != std::string::npos) local += address.substr(hash);
  return local;
}

std::string PageAddressOf(const RunContext& run, std::string_view rawReference) {
  const AddressContext addresses{run.job.pageDirectoryAddress, run.state.baseAddress,
                                 run.state.stepping};
  return ResolveAddress(rawReference, "", addresses);
}

}  // namespace

std::vector<Replacement> PageReplacements(RunContext& run, const ResourceList& rawReferences) {
  std::vector<Replacement> entries;
  entries.reserve(rawReferences.size());
  for (const std::string& raw : rawReferences) {
    entries.push_back({raw, ReferenceTo(run, PageAddressOf(run, raw))});
  }
  return entries;
}

void LocalizePage(RunContext& run) {
  const Stepping mode = run.state.stepping;
  const std::string& path = run.job.pageSavePath;
  run.status.AppendLine("开始本地化文件： " + path);
  auto text = ReadForRewrite(run, path);
  if (!text) return;
  // Links to other pages lead to the web; the replacement pass leaves the addresses they get.
  std::string page = PointLinksAtTheWeb(*text, run.job, run.state);
  page = ApplyReplacements(page, PageReplacements(run, run.state.pageRawRefs), mode);
  page = RemoveIntegrityAttributes(page, mode);
  page = NormalizeLineEnds(page);
  if (!run.state.baseAddress.empty()) page = RemoveBaseTag(page, mode);
  page = CollapsePageBlankLines(page, mode);
  WriteWholeFile(path, page, run.job.saveFolder);
}

void LocalizeStylesheets(RunContext& run, const ResourceList& stylesheetList) {
  const Stepping mode = run.state.stepping;
  const RunState& state = run.state;
  // One pass over the pairs of every stylesheet of the run: images, then imports. Raw
  // references holding "*" stay as written.
  std::vector<Replacement> entries;
  auto addPairs = [&](const ResourceList& raws, const ResourceList& addresses) {
    for (size_t k = 0; k < raws.size() && k < addresses.size(); ++k) {
      if (FindText(raws[k], "*", 1, true, mode) != -1) continue;
      entries.push_back({raws[k], ReferenceTo(run, addresses[k])});
    }
  };
  addPairs(state.stylesheetImageRawRefs, state.stylesheetImageAddresses);
  addPairs(state.importRawRefs, state.importAddresses);

  std::unordered_set<std::string> done;
  for (const std::string& address : stylesheetList) {
    const std::string local = LocalPath(address, run.job, run.state);
    const std::string disk = DiskPath(run.job, run.state, local);
    if (!done.insert(disk).second) continue;  // several addresses, one saved file
    run.status.AppendLine("开始本地化文件： " + disk);
    auto text = ReadForRewrite(run, disk);
    if (!text) continue;
    // References are relative to the stylesheet: "../" when it lies in a sub-folder.
    const bool inSubFolder = local.find('/') != std::string::npos;
    std::vector<Replacement> relative = entries;
    if (inSubFolder)
      for (Replacement& entry : relative)
        if (!HasWebScheme(entry.local)) entry.local = "../" + entry.local;
    std::string css = ApplyReplacements(*text, relative, mode);
    css = CollapseBlankLines(NormalizeLineEnds(css));
    WriteWholeFile(disk, css, run.job.saveFolder);
  }
}

void LocalizeScripts(RunContext& run) {
  const Stepping mode = run.state.stepping;
  const std::vector<Replacement> entries = PageReplacements(run, run.state.scriptRawRefs);
  std::unordered_set<std::string> done;
  for (const std::string& disk : run.state.scriptFiles) {
    if (!done.insert(disk).second) continue;
    run.status.AppendLine("开始本地化文件： " + disk);
    auto text = ReadForRewrite(run, disk);
    if (!text) continue;
    WriteWholeFile(disk, NormalizeLineEnds(ApplyReplacements(*text, entries, mode)),
                   run.job.saveFolder);
  }
}

}  // namespace zandrel
