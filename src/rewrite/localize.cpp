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

// What a reference to the address becomes: the name its file was given, with the reference's
// fragment (the query is not part of a saved name); for a file that could not be saved, its
// absolute address as it was requested, so the copy still finds it on the web. Nothing for an
// address the run has not dealt with.
std::optional<std::string> ReferenceTo(const RunContext& run, const std::string& address) {
  const DownloadLedger::Entry* entry = run.state.ledger.Find(RequestAddressOf(address));
  if (!entry) return std::nullopt;
  if (entry->state != DownloadLedger::State::Saved) return WithoutDotSegments(address);
  if (entry->name.empty()) return std::nullopt;  // the page itself, not saved under a name
  std::string local = ToForwardSlashes(entry->name, run.state.stepping);
  const size_t hash = address.find('#', SplitAddress(address).pathStart);
  if (hash != std::string::npos) local += address.substr(hash);
  return local;
}

}  // namespace

std::vector<Replacement> Replacements(const RunContext& run, const FoundReferences& references) {
  std::vector<Replacement> entries;
  entries.reserve(references.size());
  for (const FoundReference& reference : references) {
    if (reference.written.empty()) continue;
    if (auto local = ReferenceTo(run, reference.address))
      entries.push_back({reference.written, std::move(*local)});
  }
  return entries;
}

void LocalizePage(RunContext& run, const FoundReferences& pageReferences) {
  const Stepping mode = run.state.stepping;
  const std::string& path = run.job.pageSavePath;
  run.status.AppendLine("开始本地化文件： " + path);
  auto text = ReadForRewrite(run, path);
  if (!text) return;
  // Links to other pages lead to the web; the replacement pass leaves the addresses they get.
  std::string page = PointLinksAtTheWeb(*text, run.job, run.state);
  page = ApplyReplacements(page, Replacements(run, pageReferences), mode);
  page = RemoveIntegrityAttributes(page, mode);
  page = NormalizeLineEnds(page);
  if (!run.state.baseAddress.empty()) page = RemoveBaseTag(page, mode);
  page = CollapsePageBlankLines(page, mode);
  WriteWholeFile(path, page, run.job.saveFolder);
}

void LocalizeStylesheets(RunContext& run, const ResourceList& stylesheetList,
                         const FoundReferences& images, const FoundReferences& imports) {
  const Stepping mode = run.state.stepping;
  // One pass over the references of every stylesheet of the run: images, then imports. Raw
  // references holding "*" stay as written.
  std::vector<Replacement> entries;
  for (const FoundReferences* references : {&images, &imports})
    for (Replacement& entry : Replacements(run, *references))
      if (FindText(entry.raw, "*", 1, true, mode) == -1) entries.push_back(std::move(entry));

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

void LocalizeScripts(RunContext& run, const std::vector<ScriptToRewrite>& scripts,
                     const FoundReferences& pageReferences, const FoundReferences& scriptImages) {
  const Stepping mode = run.state.stepping;
  const std::vector<Replacement> images = Replacements(run, scriptImages);
  const std::vector<Replacement> page = Replacements(run, pageReferences);
  std::unordered_set<std::string> done;
  for (const ScriptToRewrite& script : scripts) {
    if (!done.insert(script.diskPath).second) continue;
    run.status.AppendLine("开始本地化文件： " + script.diskPath);
    auto text = ReadForRewrite(run, script.diskPath);
    if (!text) continue;
    std::vector<Replacement> entries = script.namesStylesheets ? page : std::vector<Replacement>();
    for (Replacement& entry : Replacements(run, script.references))
      entries.push_back(std::move(entry));
    entries.insert(entries.end(), images.begin(), images.end());
    WriteWholeFile(script.diskPath, NormalizeLineEnds(ApplyReplacements(*text, entries, mode)),
                   run.job.saveFolder);
  }
}

}  // namespace zandrel
