#include "rewrite/localize.h"

#include <future>
#include <system_error>
#include <unordered_set>

#include "paths/address.h"
#include "paths/address_parts.h"
#include "paths/local_path.h"
#include "paths/relative_path.h"
#include "paths/request_address_of.h"
#include "rewrite/page_links.h"
#include "rewrite/replacement_pass.h"
#include "rewrite/text_steps.h"
#include "run/file_io.h"

namespace zandrel {
namespace {

// Where the stylesheet of the address was saved, and its name in the copy.
std::string StylesheetDiskPath(const RunContext& run, const std::string& address,
                               std::string* local = nullptr) {
  std::string name = LocalPath(address, run.job, run.state);
  std::string disk = DiskPath(run.job, run.state, name);
  if (local) *local = std::move(name);
  return disk;
}

// Whether a script is saved as the page or as one of the stylesheets (a file that both names):
// then both rewrites go to one file, one after the other.
bool ScriptSharesAFile(const RunContext& run, const FilesToRewrite& files) {
  std::unordered_set<std::string> others{run.job.pageSavePath};
  for (const std::string& address : files.stylesheetList)
    others.insert(StylesheetDiskPath(run, address));
  for (const ScriptToRewrite& script : files.scripts)
    if (others.contains(script.diskPath)) return true;
  return false;
}

// Reads a saved file for rewriting. A missing file (its download failed) is skipped without a
// line; one that exists but cannot be read is skipped with a line and never overwritten.
std::optional<std::string> ReadForRewrite(RunContext& run, const std::string& diskPath) {
  auto text = ReadWholeFile(diskPath);
  if (text) return std::move(*text);
  if (text.error().kind != FileError::Kind::NotFound)
    run.status.AppendLine("跳过无法读取的文件： " + diskPath);
  return std::nullopt;
}

// Writes a rewritten file over the saved one. When it cannot be written, the saved file stays as
// it was downloaded, and a line says so: its references still lead to the web.
void WriteRewritten(RunContext& run, const std::string& diskPath, std::string_view bytes) {
  auto written = WriteWholeFile(diskPath, bytes, run.job.saveFolder);
  if (!written)
    run.status.AppendLine("本地化文件写出失败： " + diskPath + "（" +
                          FileErrorText(written.error()) + "）");
}

// What a reference to the address becomes, appended to `out`: the name its file was given, with
// the reference's fragment (the query is not part of a saved name); for a file that could not be
// saved, its absolute address as it was requested, so the copy still finds it on the web. False,
// and nothing appended, for an address the run has not dealt with.
// A guess whose file was not saved appends nothing: it stays as written.
bool AppendReferenceTo(const RunContext& run, std::string_view address, bool guess,
                       std::string& out) {
  const DownloadLedger::Entry* entry = run.state.ledger.Find(RequestAddressOf(address));
  if (!entry) return false;
  if (entry->state != DownloadLedger::State::Saved) {
    if (guess) return false;
    out += WithoutDotSegments(address);
    return true;
  }
  if (entry->name.empty()) return false;  // the page itself, not saved under a name
  out += ToForwardSlashes(entry->name, run.state.stepping);
  const size_t hash = address.find('#', SplitAddress(address).pathStart);
  if (hash != std::string_view::npos) out += address.substr(hash);
  return true;
}

void Append(std::vector<char>& to, std::string_view text) {
  to.insert(to.end(), text.begin(), text.end());
}

// Points each entry's local text at its piece of list.locals, which ends at ends[k]; list.locals
// no longer grows.
void ViewLocals(ReplacementList& list, const std::vector<size_t>& ends) {
  const std::string_view locals(list.locals.data(), list.locals.size());
  for (size_t k = 0; k < ends.size(); ++k) {
    const size_t begin = k == 0 ? 0 : ends[k - 1];
    list.entries[k].local = locals.substr(begin, ends[k] - begin);
  }
}

// The entries with "../" before every local name that is not an address on the web.
ReplacementList UpOneFolder(const std::vector<ReplacementView>& entries) {
  ReplacementList list;
  std::vector<size_t> ends;
  for (const ReplacementView& entry : entries) {
    if (!HasWebScheme(entry.local)) Append(list.locals, "../");
    Append(list.locals, entry.local);
    list.entries.push_back({entry.raw, {}});
    ends.push_back(list.locals.size());
  }
  ViewLocals(list, ends);
  return list;
}

// The entries with every local name that is not an address on the web made relative to the
// folder of `from`, a file under SaveFolder in a sub-folder.
ReplacementList FromFolderOf(const std::vector<ReplacementView>& entries, std::string_view from) {
  ReplacementList list;
  std::vector<size_t> ends;
  for (const ReplacementView& entry : entries) {
    Append(list.locals,
           HasWebScheme(entry.local) ? std::string(entry.local) : RelativePath(from, entry.local));
    list.entries.push_back({entry.raw, {}});
    ends.push_back(list.locals.size());
  }
  ViewLocals(list, ends);
  return list;
}

// The page's file under SaveFolder: "index.html", "admin/tables.html".
std::string PageName(const GrabJob& job) {
  if (!job.saveFolder.empty() && job.pageSavePath.starts_with(job.saveFolder))
    return job.pageSavePath.substr(job.saveFolder.size());
  const size_t slash = job.pageSavePath.rfind('/');
  return job.pageSavePath.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The entries of several lists, in order; they view the lists' texts.
std::vector<ReplacementView> Joined(std::initializer_list<const ReplacementList*> lists) {
  std::vector<ReplacementView> joined;
  for (const ReplacementList* list : lists)
    joined.insert(joined.end(), list->entries.begin(), list->entries.end());
  return joined;
}

}  // namespace

ReplacementList Replacements(const RunContext& run, const PackedReferences& references,
                             std::span<const ReferenceRange> guesses) {
  ReplacementList list;
  std::vector<size_t> ends;  // where each entry's local text ends in list.locals
  std::string local;
  size_t range = 0;  // the first of `guesses` that may hold k (they are in order)
  for (size_t k = 0; k < references.size(); ++k) {
    const std::string_view written = references.Written(k);
    if (written.empty()) continue;
    while (range < guesses.size() && guesses[range].last <= k) ++range;
    const bool guess = range < guesses.size() && guesses[range].first <= k;
    local.clear();
    if (!AppendReferenceTo(run, references.Address(k), guess, local)) continue;
    Append(list.locals, local);
    list.entries.push_back({written, {}});
    ends.push_back(list.locals.size());
  }
  ViewLocals(list, ends);
  return list;
}

namespace {

// The page rewritten with its references' replacements (made once when the scripts need them too).
void LocalizePageWith(RunContext& run, const ReplacementList& replacements) {
  const Stepping mode = run.state.stepping;
  const std::string& path = run.job.pageSavePath;
  run.status.AppendLine("开始本地化文件： " + path);
  auto text = ReadForRewrite(run, path);
  if (!text) return;
  // Links to other pages lead to the web; the replacement pass leaves the addresses they get.
  std::string page = PointLinksAtTheWeb(std::move(*text), run.job, run.state);
  text.reset();  // at most two copies of the page at any time
  // A page in a sub-folder of the copy (a frame's, a linked page) reaches the files from there.
  const std::string name = PageName(run.job);
  page = ApplyReplacements(page,
                           name.find('/') == std::string::npos
                               ? replacements.entries
                               : FromFolderOf(replacements.entries, name).entries,
                           mode);
  page = RemoveIntegrityAttributes(page, mode);
  page = NormalizeLineEnds(page);
  if (!run.state.baseAddress.empty()) page = RemoveBaseTag(page, mode);
  page = CollapsePageBlankLines(std::move(page), mode);
  WriteRewritten(run, path, page);
}

// Each script once, with `page` the replacements of the page's references.
void LocalizeScriptsWith(RunContext& run, const std::vector<ScriptToRewrite>& scripts,
                         const ReplacementList& page, const PackedReferences& scriptImages) {
  const Stepping mode = run.state.stepping;
  const ReferenceRange allImages = WholeRange(scriptImages);
  const ReplacementList images = Replacements(run, scriptImages, {&allImages, 1});
  const ReplacementList none;
  std::unordered_set<std::string>& done = run.state.rewrittenScripts;
  for (const ScriptToRewrite& script : scripts) {
    if (!done.insert(script.diskPath).second) continue;
    run.status.AppendLine("开始本地化文件： " + script.diskPath);
    auto text = ReadForRewrite(run, script.diskPath);
    if (!text) continue;
    const ReplacementList own = Replacements(run, script.references);
    const std::vector<ReplacementView> entries =
        Joined({script.namesStylesheets ? &page : &none, &own, &images});
    WriteRewritten(run, script.diskPath,
                   NormalizeLineEnds(ApplyReplacements(*text, entries, mode)));
  }
}

}  // namespace

void LocalizePage(RunContext& run, const PackedReferences& pageReferences,
                  std::span<const ReferenceRange> scriptNames) {
  LocalizePageWith(run, Replacements(run, pageReferences, scriptNames));
}

void LocalizeStylesheets(RunContext& run, const ResourceList& stylesheetList,
                         const PackedReferences& images, const PackedReferences& imports) {
  const Stepping mode = run.state.stepping;
  // One pass over the references of every stylesheet of the run: images, then imports. Raw
  // references holding "*" stay as written.
  const ReplacementList imageEntries = Replacements(run, images);
  const ReplacementList importEntries = Replacements(run, imports);
  std::vector<ReplacementView> entries;
  for (const ReplacementView& entry : Joined({&imageEntries, &importEntries}))
    if (FindText(entry.raw, "*", 1, CaseSensitivity::Ignore, mode) == -1) entries.push_back(entry);
  // The same entries for a stylesheet in a sub-folder: "../" before every local name.
  ReplacementList upOne;
  bool upOneMade = false;

  std::unordered_set<std::string>& done = run.state.rewrittenStylesheets;
  for (const std::string& address : stylesheetList) {
    std::string local;
    const std::string disk = StylesheetDiskPath(run, address, &local);
    if (!done.insert(disk).second) continue;  // several addresses, one saved file
    run.status.AppendLine("开始本地化文件： " + disk);
    auto text = ReadForRewrite(run, disk);
    if (!text) continue;
    // References are relative to the stylesheet: "../" when it lies in a sub-folder.
    const bool inSubFolder = local.find('/') != std::string::npos;
    if (inSubFolder && !upOneMade) {
      upOne = UpOneFolder(entries);
      upOneMade = true;
    }
    std::string css = ApplyReplacements(*text, inSubFolder ? upOne.entries : entries, mode);
    text.reset();  // at most two copies of the stylesheet at any time
    css = CollapseBlankLines(NormalizeLineEnds(css));
    WriteRewritten(run, disk, css);
  }
}

void LocalizeScripts(RunContext& run, const std::vector<ScriptToRewrite>& scripts,
                     const PackedReferences& pageReferences, const PackedReferences& scriptImages,
                     std::span<const ReferenceRange> scriptNames) {
  LocalizeScriptsWith(run, scripts, Replacements(run, pageReferences, scriptNames), scriptImages);
}

void LocalizeSavedFiles(RunContext& run, const FilesToRewrite& files) {
  // One list of the page's replacements for the page and the scripts: on a page of 500,000
  // references it is some 25 MB.
  const ReplacementList page = Replacements(run, files.pageReferences, files.pageScriptNames);
  auto scripts = [&files, &page](RunContext& context) {
    LocalizeScriptsWith(context, files.scripts, page, files.scriptImages);
  };
  // The scripts' own log keeps their lines until the stylesheets' lines are written.
  std::future<StatusLog> scriptsBeside;
  if (!files.scripts.empty() && !ScriptSharesAFile(run, files)) {
    try {
      scriptsBeside = std::async(std::launch::async, [&run, &scripts] {
        StatusLog lines;
        RunContext own{run.job, run.state, lines, run.mapping, run.fetcher, run.stop};
        scripts(own);
        return lines;
      });
    } catch (const std::system_error&) {
      // No thread to be had: the scripts follow the stylesheets on this one.
    }
  }
  LocalizePageWith(run, page);
  LocalizeStylesheets(run, files.stylesheetList, files.stylesheetImages, files.stylesheetImports);
  if (scriptsBeside.valid())
    run.status.AppendRaw(scriptsBeside.get().Text());
  else
    scripts(run);
}

}  // namespace zandrel
