/*
 * Prepares a job before its run. The address is trimmed of ASCII and full-width spaces at both
 * ends and has its backslashes read as slashes. Empty addresses and the bare scheme are refused.
 * The page's folder address and save folder are then derived by text searches on the address and
 * on the save path.
 */
#include "app/job_operations.h"

#include "paths/address_parts.h"
#include "text/text.h"

namespace zandrel {
namespace {

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";  // U+3000 in UTF-8 window text

}  // namespace

std::string TrimSpaces(std::string_view text) {
  while (true) {
    if (!text.empty() && text.front() == ' ') {
      text.remove_prefix(1);
    } else if (text.substr(0, kFullWidthSpace.size()) == kFullWidthSpace) {
      text.remove_prefix(kFullWidthSpace.size());
    } else {
      break;
    }
  }
  while (true) {
    if (!text.empty() && text.back() == ' ') {
      text.remove_suffix(1);
    } else if (text.size() >= kFullWidthSpace.size() &&
               text.substr(text.size() - kFullWidthSpace.size()) == kFullWidthSpace) {
      text.remove_suffix(kFullWidthSpace.size());
    } else {
      break;
    }
  }
  return std::string(text);
}

std::string PageDirectoryOf(std::string_view address) {
  constexpr Stepping mode = Stepping::Byte;
  if (!address.empty() && address.back() == '/') return std::string(address);
  // The search works in bytes. Each page suffix is searched for anywhere right of the last dot, so
  // "page.php?x=1" still counts as a page and is cut at its last slash.
  const long dot = FindLastText(address, ".", true, mode);
  const std::string ext = TextRight(address, static_cast<long>(address.size()) - dot);
  for (const char* page : {"html", "htm", "asp", "aspx", "php", "jsp"}) {
    if (FindText(ext, page, 1, true, mode) != -1)
      return TextLeft(address, FindLastText(address, "/", true, mode));
  }
  // An address with no such suffix is taken to name a folder and gets a trailing slash.
  return std::string(address) + "/";
}

void UpdateSaveFolder(GrabJob& job) {
  const long slash = FindLastText(job.pageSavePath, "/", true, Stepping::Byte);
  job.saveFolder = TextLeft(job.pageSavePath, slash);
}

bool StartGrab(GrabJob& job) {
  // A "\\" in the host or path is a "/", as the address bar of a browser reads it.
  job.pageAddress = WithSlashes(TrimSpaces(job.pageAddress));
  if (job.pageAddress.empty() || job.pageAddress == "http://") return false;
  job.pageDirectoryAddress = PageDirectoryOf(job.pageAddress);
  UpdateSaveFolder(job);
  return true;
}

}  // namespace zandrel
