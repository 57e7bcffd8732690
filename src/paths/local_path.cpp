// Local paths of downloaded files in the by-file-type and by-page-path layouts.
//
// Every path is built from at most two names, a folder and a file name, each passed through
// SafePathComponent and FitNameToDisk, so the saved file and the reference rewritten for it are the
// same text, no address leads outside SaveFolder, and every name fits the disk. Where the file name
// has no "." its extension is taken from the last "." elsewhere in the address and may hold "/"
// (".com/about" for http://x.com/about); those "/" become "_", so such a file lands in its layout
// folder as ".com_about".
#include "paths/local_path.h"

#include "paths/address.h"
#include "paths/address_parts.h"
#include "paths/request_address.h"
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
      NameFromAddress(WithoutQueryAndFragment(address), layout, state.stepping);
  return state.ledger.NameFor(RequestAddressOf(address), proposed);
}

std::string ToForwardSlashes(std::string_view path, Stepping mode) {
  return ReplaceText(path, "\\", "/", kAll, CaseSensitivity::Match, mode);
}

}  // namespace zandrel
