// Local paths of downloaded files in the by-file-type and by-page-path layouts.
//
// Every path is built from at most two names, a folder and a file name (a file the browser loaded:
// its folders from the page's folder and its name), each passed through SafePathComponent and
// FitNameToDisk, so the saved file and the reference rewritten for it are the same text, no
// address leads outside SaveFolder, and every name fits the disk. Where the file name
// has no "." its extension is taken from the last "." elsewhere in the address and may hold "/"
// (".com/about" for http://x.com/about); those "/" become "_", so such a file lands in its layout
// folder as ".com_about".
#include "paths/local_path.h"

#include <vector>

#include "paths/address.h"
#include "paths/address_parts.h"
#include "paths/request_address_of.h"
#include "paths/safe_name.h"

namespace zandrel {

namespace {

struct FileNameParts {
  std::string stem;       // the file name before its last "."
  std::string extension;  // from the last "." of the address
};

FileNameParts SplitFileName(std::string_view address, Stepping mode) {
  const long length = static_cast<long>(address.size());
  FileNameParts parts;
  parts.extension =
      TextRight(address, length - FindLastText(address, ".", CaseSensitivity::Match, mode) + 1);

  const std::string name =
      TextRight(address, length - FindLastText(address, "/", CaseSensitivity::Match, mode));
  parts.stem = TextLeft(name, FindLastText(name, ".", CaseSensitivity::Match, mode) - 1);
  return parts;
}

// The address without its scheme and host, wherever that text occurs; unchanged when no "/"
// follows the host or the address names no http:// or https://.
std::string WithoutHost(std::string_view address, Stepping mode) {
  long schemeLength = 0;
  if (HasWebScheme(address)) {
    schemeLength = EqualsIgnoreCase(TextLeft(address, 8), "https://") ? 8 : 7;
  } else if (FindText(address, "http://", CaseSensitivity::Ignore, mode) > 0) {
    schemeLength = 7;
  } else if (FindText(address, "https://", CaseSensitivity::Ignore, mode) > 0) {
    schemeLength = 8;
  } else {
    return std::string(address);
  }
  const long slash = FindText(address, "/", schemeLength + 1, CaseSensitivity::Match, mode);
  return ReplaceText(address, TextLeft(address, slash - 1), "", kAll, CaseSensitivity::Match, mode);
}

// The name of the server folder that directly holds the file; "" for a file at the root.
std::string HoldingFolder(std::string_view address, Stepping mode) {
  const std::string path = WithoutHost(address, mode);
  const long pathLength = static_cast<long>(path.size());
  const std::string last =
      TextRight(path, pathLength - FindLastText(path, "/", CaseSensitivity::Match, mode) + 1);
  const std::string rest = ReplaceText(path, last, "", kAll, CaseSensitivity::Match, mode);
  return TextRight(
      rest, static_cast<long>(rest.size()) - FindLastText(rest, "/", CaseSensitivity::Match, mode));
}

// The address without its query and fragment: the part a file name is made of.
std::string_view WithoutQueryAndFragment(std::string_view address) {
  const AddressParts parts = SplitAddress(address);
  return address.substr(0, parts.pathStart + parts.path.size());
}

// One name of a local path: safe, and no longer than the disk takes.
std::string DiskName(std::string_view name, Stepping mode) {
  return FitNameToDisk(SafePathComponent(name, mode), mode);
}

// The name an address's file would take from the address alone.
std::string NameFromAddress(std::string_view address, SaveLayout layout, Stepping mode) {
  const FileNameParts parts = SplitFileName(address, mode);

  if (layout == SaveLayout::ByFileType) {
    const std::string kind = ClassifyResource(parts.extension);
    return ResourceKindFolder(kind) + "/" + DiskName(parts.stem + parts.extension, mode);
  }

  const std::string file = DiskName(parts.stem + parts.extension, mode);
  const std::string folder = HoldingFolder(address, mode);
  if (folder.empty()) return file;
  return DiskName(folder, mode) + "/" + file;
}

// The folders and the file name of an address's path, in order ("/a/b/c.js": "a", "b", "c.js";
// "/a/b/": "a", "b", "").
std::vector<std::string> PathNames(std::string_view path, Stepping mode) {
  std::vector<std::string> names;
  long from = 2;  // after the path's leading "/"
  const long length = static_cast<long>(path.size());
  while (true) {
    const long slash = FindText(path, "/", from, CaseSensitivity::Match, mode);
    if (slash == -1) {
      names.push_back(TextMid(path, from, length - from + 1));
      return names;
    }
    names.push_back(TextMid(path, from, slash - from));
    from = slash + 1;
  }
}

// The address a file's name is made from, without its query and fragment. Its "./" and "../"
// segments are resolved as the request resolves them, so the name holds the folder the file has
// on the server whichever spelling the run met first ("css/../p/a.css" and "p/a.css" are both
// "p/a.css"). An address that resolves to a folder keeps its name as written, and so does one of
// a GBK run, where a "/" byte may be the second half of a character.
std::string NamingAddress(std::string_view address, Stepping mode) {
  std::string plain(WithoutQueryAndFragment(address));
  if (mode != Stepping::Byte ||
      (plain.find("/./") == std::string::npos && plain.find("/../") == std::string::npos))
    return plain;
  std::string resolved = WithoutDotSegments(plain);
  if (resolved.empty() || resolved.back() == '/') return plain;
  return resolved;
}

// Longer paths from the page are not made: the file takes its by-page-path name instead.
constexpr size_t kMaxPathFromPageBytes = 3000;

}  // namespace

std::string ClassifyResource(std::string_view extension) {
  struct Rule {
    std::string_view contains;
    std::string_view kind;
  };
  static constexpr Rule kRules[] = {{"gif", "IMG"}, {"jpg", "IMG"}, {"bmp", "IMG"}, {"js", "JS"},
                                    {"css", "CSS"}, {"png", "IMG"}, {"swf", "SWF"}};
  for (const Rule& rule : kRules) {
    if (FindText(extension, rule.contains, CaseSensitivity::Ignore, Stepping::Byte) > 0) {
      return std::string(rule.kind);
    }
  }
  return "OTHER";
}

std::string ResourceKindFolder(std::string_view kind) {
  if (kind == "IMG") return "images";
  if (kind == "JS") return "js";
  if (kind == "CSS") return "css";
  if (kind == "SWF") return "swf";
  return "other";
}

std::string LocalPath(std::string_view address, const GrabJob& job, const RunState& state) {
  return LocalPathIn(address, job.layout, state);
}

std::string LocalPathIn(std::string_view address, SaveLayout layout, const RunState& state) {
  const std::string proposed =
      NameFromAddress(NamingAddress(address, state.stepping), layout, state.stepping);
  return state.ledger.NameFor(RequestAddressOf(address), proposed);
}

std::string LocalPathFromPage(std::string_view address, std::string_view pageDirectoryAddress,
                              const RunState& state) {
  return state.ledger.NameFor(RequestAddressOf(address),
                              PathFromPage(address, pageDirectoryAddress, state.stepping));
}

std::string PathFromPage(std::string_view address, std::string_view pageDirectoryAddress,
                         Stepping mode) {
  const RequestAddress file = RequestAddressOf(WithoutQueryAndFragment(address));
  const RequestAddress folder = RequestAddressOf(pageDirectoryAddress);
  const AddressParts fileParts = SplitAddress(file.Text());
  const AddressParts folderParts = SplitAddress(folder.Text());
  std::string proposed;
  if (HasWebScheme(file.Text()) && fileParts.scheme == folderParts.scheme &&
      fileParts.host == folderParts.host) {
    const std::vector<std::string> names = PathNames(fileParts.path, mode);
    std::vector<std::string> pageFolders = PathNames(folderParts.path, mode);
    pageFolders.pop_back();  // the page's own name
    size_t common = 0;
    while (common + 1 < names.size() && common < pageFolders.size() &&
           names[common] == pageFolders[common]) {
      ++common;
    }
    if (!names.back().empty()) {
      for (size_t k = common; k < names.size(); ++k) {
        if (!proposed.empty()) proposed += "/";
        proposed += DiskName(names[k], mode);
      }
    }
    if (proposed.size() > kMaxPathFromPageBytes) proposed.clear();
  }
  if (proposed.empty()) {
    proposed = NameFromAddress(WithoutQueryAndFragment(address), SaveLayout::ByPagePath, mode);
  }
  return proposed;
}

std::string ScriptFolderOf(std::string_view scriptAddress) {
  if (!HasWebScheme(scriptAddress)) return {};
  const std::string script = RequestAddressOf(WithoutQueryAndFragment(scriptAddress)).Text();
  const AddressParts parts = SplitAddress(script);
  const size_t slash = script.rfind('/');
  if (slash == std::string::npos || slash < parts.pathStart) return {};
  return script.substr(0, slash + 1);
}

std::string PathBesideScript(std::string_view address, std::string_view scriptFolder,
                             std::string_view scriptName, Stepping mode) {
  if (scriptFolder.empty() || !HasWebScheme(address)) return {};
  const std::string file = RequestAddressOf(WithoutQueryAndFragment(address)).Text();
  if (file.size() <= scriptFolder.size() || !file.starts_with(scriptFolder)) return {};
  const size_t nameEnd = scriptName.rfind('/');
  std::string path(nameEnd == std::string_view::npos ? std::string_view()
                                                     : scriptName.substr(0, nameEnd + 1));
  // The names below the folder, each made safe; an empty one (a folder address, "a//b") has no
  // file of its own there.
  const std::string_view rest = std::string_view(file).substr(scriptFolder.size());
  size_t from = 0;
  while (from <= rest.size()) {
    const size_t slash = std::min(rest.find('/', from), rest.size());
    if (slash == from) return {};
    path += DiskName(rest.substr(from, slash - from), mode);
    if (slash < rest.size()) path += "/";
    from = slash + 1;
  }
  if (path.size() > kMaxPathFromPageBytes) return {};
  return path;
}

std::string ToForwardSlashes(std::string_view path, Stepping mode) {
  return ReplaceText(path, "\\", "/", kAll, CaseSensitivity::Match, mode);
}

}  // namespace zandrel
