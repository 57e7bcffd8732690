#include "rewrite/page_links.h"

#include <vector>

#include "paths/address.h"
#include "paths/address_parts.h"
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
  }

  // What the link's value becomes.
  std::string Rewrite(std::string_view value) const {
    const std::string address = WithoutDotSegments(Absolute(value));
    const size_t hash = address.find('#');
    const std::string_view fragment =
        hash == std::string::npos ? std::string_view() : std::string_view(address).substr(hash);
    if (PageKey(std::string_view(address).substr(0, hash)) == pageKey_)
      return pageFileName_ + std::string(fragment);
    return address;
  }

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
};

struct Edit {
  size_t start;
  size_t length;
  std::string text;
};

}  // namespace

std::string PointLinksAtTheWeb(std::string_view pageText, const GrabJob& job,
                               const RunState& state) {
  const LinkRewriter rewriter(job, state);
  std::vector<Edit> edits;
  ForEachTag(pageText, state.stepping, [&](const MarkupTag& tag) {
    const std::string_view name = LinkAttribute(tag);
    if (name.empty()) return;
    const MarkupAttribute* attribute = tag.Attribute(name);
    if (!attribute || !attribute->hasValue) return;
    const std::string_view value = TrimTagSpaces(attribute->value);
    if (value.empty() || value.front() == '#' || HasScheme(value)) return;
    const size_t start = attribute->valueStart + (value.data() - attribute->value.data());
    edits.push_back({start, value.size(), rewriter.Rewrite(value)});
  });
  if (edits.empty()) return std::string(pageText);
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

}  // namespace zandrel
