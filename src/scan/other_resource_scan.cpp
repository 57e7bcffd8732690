// Everything else a browser loads from the markup: icons and preloads, media and their posters,
// objects, srcset candidates, lazy images, url() in style attributes, and images that the page's
// scripts name by a quoted path. Pass after pass, each over the page in document order.
#include "scan/link_rel.h"
#include "scan/quoted_image_scan.h"
#include "scan/scanners.h"
#include "text/markup.h"
#include "text/offsets.h"

namespace zandrel {
namespace {

constexpr size_t npos = std::string_view::npos;

// The candidate addresses of a srcset value: a comma list of "address [descriptor]", where an
// address ends at a space (commas at its end are separators) and a descriptor at a comma outside
// parentheses.
std::vector<std::string_view> SrcsetCandidates(std::string_view value, Stepping mode) {
  std::vector<std::string_view> candidates;
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<unsigned char>(value[k]); };
  while (true) {
    while (i < value.size() && (IsTagSpace(at(i)) || at(i) == ',')) ++i;
    if (i >= value.size()) break;
    const size_t start = i;
    while (i < value.size() && !IsTagSpace(at(i))) i += CharLength(value, i, mode);
    std::string_view address = value.substr(start, i - start);
    if (address.back() == ',') {
      while (!address.empty() && address.back() == ',') address.remove_suffix(1);
    } else {
      bool inParentheses = false;
      for (; i < value.size(); i += CharLength(value, i, mode)) {
        if (at(i) == '(') inParentheses = true;
        if (at(i) == ')') inParentheses = false;
        if (at(i) == ',' && !inParentheses) break;
      }
    }
    if (!address.empty()) candidates.push_back(address);
  }
  return candidates;
}

// The quote that opens a url() value at `i`: a quote character, or one written as a character
// reference (a style attribute holds `url(&quot;a.png&quot;)`); "" when the value is unquoted.
std::string_view OpeningQuote(std::string_view style, size_t i) {
  for (std::string_view quote : {"\"", "'", "&quot;", "&#34;", "&#39;", "&#x27;", "&apos;"})
    if (StartsWithIgnoreCase(style.substr(i), quote)) return quote;
  return {};
}

// The url() values of a style attribute, in order.
std::vector<std::string_view> StyleUrls(std::string_view style, Stepping mode) {
  std::vector<std::string_view> urls;
  for (size_t at = FindFrom(style, "url(", 0, CaseSensitivity::Ignore, mode); at != npos;
       at = FindFrom(style, "url(", at + 4, CaseSensitivity::Ignore, mode)) {
    size_t start = at + 4;
    while (start < style.size() && IsTagSpace(static_cast<unsigned char>(style[start]))) ++start;
    const std::string_view quote = OpeningQuote(style, start);
    start += quote.size();
    const size_t end =
        FindFrom(style, quote.empty() ? ")" : quote, start, CaseSensitivity::Ignore, mode);
    if (end == npos) break;
    const std::string_view value = TrimTagSpaces(style.substr(start, end - start));
    if (!value.empty()) urls.push_back(value);
  }
  return urls;
}

class OtherResourceScan {
 public:
  OtherResourceScan(std::string_view pageText, ScanContext& context) : context_(context) {
    // Only the tags a pass reads are kept: a page of a million plain tags holds none of them.
    ForEachTag(pageText, context.mode(), [this](MarkupTag& tag) {
      if (ReadByAPass(tag)) tags_.push_back(std::move(tag));
    });
  }

  FoundReferences Run(std::vector<size_t>* scriptNames) {
    const Stepping mode = context_.mode();
    // Icons and preloads.
    for (const MarkupTag& tag : tags_) {
      const MarkupAttribute* rel = tag.Attribute("rel");
      if (tag.Is("link") && rel && RelLoadsResource(rel->value)) TakeValue(tag, "href");
    }
    // Media sources, text tracks and image buttons; then posters and objects.
    for (const MarkupTag& tag : tags_)
      if (tag.Is("source") || tag.Is("track") || tag.Is("audio") || tag.Is("video") ||
          tag.Is("input"))
        TakeValue(tag, "src");
    for (const MarkupTag& tag : tags_)
      if (tag.Is("video")) TakeValue(tag, "poster");
    for (const MarkupTag& tag : tags_)
      if (tag.Is("object")) TakeValue(tag, "data");
    // Responsive and lazily loaded images.
    for (const MarkupTag& tag : tags_)
      if (tag.Is("img") || tag.Is("source")) TakeCandidates(tag, "srcset", mode);
    for (const MarkupTag& tag : tags_) TakeValue(tag, "data-src");
    for (const MarkupTag& tag : tags_) TakeCandidates(tag, "data-srcset", mode);
    // Style attributes, then the page's scripts.
    for (const MarkupTag& tag : tags_) {
      const MarkupAttribute* style = tag.Attribute("style");
      if (!style) continue;
      for (std::string_view url : StyleUrls(style->value, mode))
        RecordReference(context_, "url(\"" + std::string(url) + "\"", url, "", found_);
    }
    for (const MarkupTag& tag : tags_)
      if (tag.Is("script")) {
        if (scriptNames) scriptNames->push_back(found_.size());
        QuotedImageScan(tag.content, context_, found_);
      }
    return std::move(found_);
  }

 private:
  // Whether one of the passes of Run reads the tag.
  static bool ReadByAPass(const MarkupTag& tag) {
    for (std::string_view name :
         {"link", "source", "track", "audio", "video", "input", "object", "script"})
      if (tag.Is(name)) return true;
    for (std::string_view attribute : {"srcset", "data-src", "data-srcset", "style"})
      if (tag.Attribute(attribute)) return true;
    return false;
  }

  // The value of the attribute, with `name="value"` as its match text.
  void TakeValue(const MarkupTag& tag, std::string_view name) {
    const MarkupAttribute* attribute = tag.Attribute(name);
    if (!attribute || !attribute->hasValue) return;
    const std::string_view value = TrimTagSpaces(attribute->value);
    const std::string match = std::string(name) + "=\"" + std::string(value) + "\"";
    RecordReference(context_, match, value, "", found_);
  }

  // Each candidate address of the attribute, with itself as its match text.
  void TakeCandidates(const MarkupTag& tag, std::string_view name, Stepping mode) {
    const MarkupAttribute* attribute = tag.Attribute(name);
    if (!attribute) return;
    for (std::string_view candidate : SrcsetCandidates(attribute->value, mode))
      RecordReference(context_, candidate, candidate, "", found_);
  }

  ScanContext& context_;
  FoundReferences found_;
  std::vector<MarkupTag> tags_;
};

}  // namespace

FoundReferences ScanOtherResources(std::string_view pageText, ScanContext& context) {
  return OtherResourceScan(pageText, context).Run(nullptr);
}

FoundReferences ScanOtherResourcesWithScriptNames(std::string_view pageText, ScanContext& context,
                                                  std::vector<size_t>& scriptNames) {
  return OtherResourceScan(pageText, context).Run(&scriptNames);
}

}  // namespace zandrel
