#include "rewrite/page_links.h"

#include <vector>

#include "paths/address.h"
#include "paths/address_parts.h"
#include "paths/relative_path.h"
#include "paths/request_address_of.h"
#include "scan/link_rel.h"
#include "text/markup.h"

namespace zandrel {
namespace {

// The attribute of a tag that links to another page, or "".
std::string_view LinkAttribute(const MarkupTag& tag) {
  if (tag.Is("a") || tag.Is("area")) return "href";
  if (tag.Is("form")) return "action";
  if (tag.Is("iframe") || tag.Is("frame")) return "src";
  // A <link without rel links to nothing; the stylesheet scan may still have taken it.
  if (tag.Is("link")) {
    const MarkupAttribute* rel = tag.Attribute("rel");
    if (rel && !RelLoadsStylesheet(rel->value) && !RelLoadsResource(rel->value)) return "href";
  }
  return {};
}

// A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
bool HasScheme(std::string_view value) {
  if (value.empty() || !IsAsciiLetter(static_cast<unsigned char>(value[0]))) return false;
  for (unsigned char c : value.substr(1)) {
    if (c == ':') return true;
    if (!IsAsciiAlphanumeric(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// The address as compared for "the same page": scheme and host in lower case, "/" for an empty
// path, the query as written, no fragment.
std::string PageKey(std::string_view address) {
  const std::string resolved = WithoutDotSegments(address);
  const AddressParts parts = SplitAddress(resolved);
  return AsciiLower(parts.scheme) + "://" + AsciiLower(parts.host) +
         (parts.path.empty() ? std::string("/") : std::string(parts.path)) +
         std::string(parts.query);
}

class LinkRewriter {
 public:
  LinkRewriter(const GrabJob& job, const RunState& state)
      : job_(job), state_(state), pageKey_(PageKey(job.pageAddress)) {
    const size_t slash = job.pageSavePath.rfind('/');
    pageFileName_ = job.pageSavePath.substr(slash == std::string::npos ? 0 : slash + 1);
    ownName_ = job.pageSavePath.starts_with(job.saveFolder)
                   ? job.pageSavePath.substr(job.saveFolder.size())
                   : pageFileName_;
  }

  // What the link's value becomes; `toPage` for the links that may lead to a page of the copy.
  std::string Rewrite(std::string_view value, bool toPage) const {
    const std::string address = WithoutDotSegments(Absolute(value));
    const size_t hash = address.find('#');
    const std::string_view fragment =
        hash == std::string::npos ? std::string_view() : std::string_view(address).substr(hash);
    if (toPage && !state_.pageNames.empty() && HasWebScheme(address)) {
      const auto page = state_.pageNames.find(RequestAddressOf(address));
      if (page != state_.pageNames.end())
        return RelativePath(ownName_, page->second) + std::string(fragment);
    }
    if (PageKey(std::string_view(address).substr(0, hash)) == pageKey_)
      return pageFileName_ + std::string(fragment);
    return address;
  }

  // The value made absolute, "." and ".." segments resolved.
  std::string Resolved(std::string_view value) const { return WithoutDotSegments(Absolute(value)); }

 private:
  // The value made absolute. Only the start of the value that says where it is rooted is handed
  // to address resolution, so a value that merely holds "http://" in its query is resolved too.
  std::string Absolute(std::string_view value) const {
    const AddressContext addresses{job_.pageDirectoryAddress, state_.baseAddress, state_.stepping};
    if (value.front() == '?') {
      // A query alone replaces the query of the document's own address.
      const std::string_view document =
          state_.baseAddress.empty() ? std::string_view(job_.pageAddress) : state_.baseAddress;
      return std::string(document.substr(0, document.find_first_of("?#"))) + std::string(value);
    }
    const std::string_view root = value.starts_with("//")  ? "//"
                                  : value.starts_with("/") ? "/"
                                                           : "";
    return ResolveAddress(root, "", addresses) + std::string(value.substr(root.size()));
  }

  const GrabJob& job_;
  const RunState& state_;
  std::string pageKey_;
  std::string pageFileName_;
  std::string ownName_;  // the page's file under SaveFolder
};

// Whether a value of a link attribute names an address to rewrite or follow.
bool IsLinkValue(std::string_view value) {
  return !value.empty() && value.front() != '#' && !HasScheme(value);
}

struct Edit {
  size_t start;
  size_t length;
  std::string text;
};

}  // namespace

std::string PointLinksAtTheWeb(std::string page, const GrabJob& job, const RunState& state) {
  const std::string_view pageText = page;
  const LinkRewriter rewriter(job, state);
  std::vector<Edit> edits;
  ForEachTag(pageText, state.stepping, [&](const MarkupTag& tag) {
    const std::string_view name = LinkAttribute(tag);
    if (name.empty()) return;
    const MarkupAttribute* attribute = tag.Attribute(name);
    if (!attribute || !attribute->hasValue) return;
    const std::string_view value = TrimTagSpaces(attribute->value);
    if (!IsLinkValue(value)) return;
    const size_t start = attribute->valueStart + (value.data() - attribute->value.data());
    const bool toPage = !tag.Is("form") && !tag.Is("link");
    edits.push_back({start, value.size(), rewriter.Rewrite(value, toPage)});
  });
  // A page without links to change is handed back as it came: no second copy of a large page.
  if (edits.empty()) return page;
  std::string out;
  out.reserve(pageText.size() + edits.size() * 32);
  size_t copied = 0;
  for (const Edit& edit : edits) {
    out.append(pageText.substr(copied, edit.start - copied));
    out.append(edit.text);
    copied = edit.start + edit.length;
  }
  out.append(pageText.substr(copied));
  return out;
}

PageLinks LinksOfPage(std::string_view pageText, const GrabJob& job, const RunState& state) {
  const LinkRewriter rewriter(job, state);
  PageLinks found;
  ForEachTag(pageText, state.stepping, [&](const MarkupTag& tag) {
    const bool link = tag.Is("a") || tag.Is("area");
    const bool frame = tag.Is("iframe") || tag.Is("frame");
    if (!link && !frame) return;
    const MarkupAttribute* attribute = tag.Attribute(link ? "href" : "src");
    if (!attribute || !attribute->hasValue) return;
    const std::string_view value = TrimTagSpaces(attribute->value);
    if (value.empty() || value.front() == '#') return;
    std::string address = HasScheme(value) ? WithoutDotSegments(value) : rewriter.Resolved(value);
    if (!HasWebScheme(address)) return;
    (link ? found.links : found.frames).push_back(std::move(address));
  });
  return found;
}

}  // namespace zandrel
