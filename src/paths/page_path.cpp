/*
 * Names the saved pages of a copy and answers questions about page addresses. ProposedPagePath
 * gives a folder address the name index.html, places the file by its path from the start page's
 * folder through PathFromPage, and makes sure the name ends as a page. PagePath passes that
 * proposal to the run's ledger, keyed by the request address. DocumentFolderOf and SameSite read
 * the parts that SplitAddress finds.
 */
#include "paths/page_path.h"

#include "paths/address_parts.h"
#include "paths/local_path.h"
#include "paths/request_address_of.h"
#include "text/ascii.h"

namespace zandrel {
namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         EqualsIgnoreCase(text.substr(text.size() - tail.size()), tail);
}

}  // namespace

std::string ProposedPagePath(std::string_view address, std::string_view startDirectoryAddress,
                             Stepping mode) {
  // The page's own address without query and fragment: a folder address names its index page.
  const AddressParts parts = SplitAddress(address);
  std::string file(address.substr(0, parts.pathStart + parts.path.size()));
  if (parts.path.empty() || parts.path.back() == '/') {
    if (parts.path.empty()) file += "/";
    file += "index.html";
  }
  std::string path = PathFromPage(file, startDirectoryAddress, mode);
  if (!EndsWithIgnoringCase(path, ".html") && !EndsWithIgnoringCase(path, ".htm")) path += ".html";
  return path;
}

std::string PagePath(std::string_view address, std::string_view startDirectoryAddress,
                     const RunState& state) {
  return state.ledger.NameFor(RequestAddressOf(address),
                              ProposedPagePath(address, startDirectoryAddress, state.stepping));
}

std::string DocumentFolderOf(std::string_view address) {
  const AddressParts parts = SplitAddress(address);
  const size_t slash = parts.path.rfind('/');
  // No "/" in the path means the path is empty, so the folder is the host followed by "/".
  if (slash == std::string_view::npos) return std::string(address.substr(0, parts.pathStart)) + "/";
  return std::string(address.substr(0, parts.pathStart + slash + 1));
}

bool SameSite(std::string_view a, std::string_view b) {
  const RequestAddress first = RequestAddressOf(a);
  const RequestAddress second = RequestAddressOf(b);
  const AddressParts one = SplitAddress(first.Text());
  const AddressParts two = SplitAddress(second.Text());
  return !one.host.empty() && one.scheme == two.scheme && one.host == two.host;
}

}  // namespace zandrel
