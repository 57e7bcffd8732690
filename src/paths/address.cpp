// Making references absolute against the page, its base address or a stylesheet's folder.
//
// Only text is looked at: no network, no failure. Pieces are joined as they are, so "./" and
// "../" segments stay in the result for the server (or the HTTP client) to interpret.
#include "paths/address.h"

namespace zandrel {

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return EqualsIgnoreCase(TextLeft(text, static_cast<long>(prefix.size())), prefix);
}

bool ContainsIgnoreCase(std::string_view text, std::string_view needle, Stepping mode) {
  return FindText(text, needle, true, mode) > 0;
}

// "https" for an address that starts with https://, "http" for every other one (also for a base
// address written without a scheme).
std::string_view SchemeOf(std::string_view address) {
  return StartsWithIgnoreCase(address, kHttps) ? "https" : "http";
}

// The host part after a scheme of `schemeLength` bytes: up to the first "/", or to the end.
std::string HostAfterScheme(std::string_view address, long schemeLength, Stepping mode) {
  const long start = schemeLength + 1;
  const long slash = FindText(address, "/", start, true, mode);
  return slash > 0 ? TextMid(address, start, slash - start)
                   : TextRight(address, static_cast<long>(address.size()) - schemeLength);
}

// A query or fragment that follows the host directly ("http://h.com?x") is not part of the host.
std::string WithoutQuery(std::string_view host, Stepping mode) {
  std::string result(host);
  for (std::string_view mark : {"?", "#"}) {
    const long p = FindText(result, mark, false, mode);
    if (p > 0) result = TextLeft(result, p - 1);
  }
  return result;
}

bool IsSchemeByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

bool IsLeadingBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

}  // namespace

std::string AddressHost(std::string_view address, Stepping mode) {
  std::string host;
  if (StartsWithIgnoreCase(address, kHttps)) {
    host = HostAfterScheme(address, static_cast<long>(kHttps.size()), mode);
  } else if (StartsWithIgnoreCase(address, kHttp)) {
    host = HostAfterScheme(address, static_cast<long>(kHttp.size()), mode);
  } else {
    // Without a scheme, only a text with a "." is taken for a host name ("www.x.com/a/").
    if (!ContainsIgnoreCase(address, ".", mode)) return "";
    const long slash = FindText(address, "/", true, mode);
    host = slash > 0 ? TextLeft(address, slash - 1) : std::string(address);
  }
  // The port stays: a page served from h:8080 has its rooted references on h:8080 as well.
  return AsciiLower(WithoutQuery(host, mode));
}

std::string ResolveAddress(std::string_view reference, std::string_view folder,
                           const AddressContext& context) {
  const Stepping mode = context.mode;
  if (ContainsIgnoreCase(reference, kHttp, mode) || ContainsIgnoreCase(reference, kHttps, mode)) {
    return std::string(reference);
  }

  const std::string_view base = context.baseAddress;
  if (!reference.empty() && reference.front() == '/') {
    const std::string_view against = base.empty() ? context.pageDirectoryAddress : base;
    const std::string_view scheme = SchemeOf(against);
    if (StartsWithIgnoreCase(reference, "//")) {
      // Protocol-relative: the reference names its own host.
      return std::string(scheme) + ":" + std::string(reference);
    }
    return std::string(scheme) + "://" + AddressHost(against, mode) + "/" +
           TextRight(reference, static_cast<long>(reference.size()) - 1);
  }

  if (folder.empty()) {
    return std::string(base.empty() ? context.pageDirectoryAddress : base) + std::string(reference);
  }
  if (base.empty()) return std::string(folder) + std::string(reference);
  // A stylesheet's folder under a page with a base address moves to the base address's host.
  return ReplaceText(folder, AddressHost(folder, mode), AddressHost(base, mode), 1, false, mode) +
         std::string(reference);
}

bool HasWebScheme(std::string_view address) {
  return StartsWithIgnoreCase(address, kHttp) || StartsWithIgnoreCase(address, kHttps);
}

bool IsFetchableReference(std::string_view reference) {
  size_t start = 0;
  while (start < reference.size() && IsLeadingBlank(static_cast<unsigned char>(reference[start]))) {
    ++start;
  }
  const std::string_view value = reference.substr(start);
  if (value.empty() || value.front() == '#') return false;

  // A scheme is the run of letters, digits, "+", "-" and "." before the first ":"; a "/", "?" or
  // any other byte before that ":" makes the ":" part of a path or query instead.
  const long colon = FindText(value, ":", false, Stepping::Byte);
  if (colon <= 1) return true;
  const std::string scheme = TextLeft(value, colon - 1);
  for (unsigned char c : scheme) {
    if (!IsSchemeByte(c)) return true;
  }
  return EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https");
}

}  // namespace zandrel
