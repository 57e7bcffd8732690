// Making references absolute against the page, its base address or a stylesheet's folder.
//
// Only text is looked at: no network, no failure. Pieces are joined as they are, so "./" and
// "../" segments stay in the result for the server (or the HTTP client) to interpret.
#include "paths/address.h"

#include "paths/address_parts.h"
#include "paths/request_address_of.h"
#include "text/markup.h"

namespace zandrel {

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

bool ContainsIgnoreCase(std::string_view text, std::string_view needle, Stepping mode) {
  return FindText(text, needle, CaseSensitivity::Ignore, mode) > 0;
}

// "https" for an address that starts with https://, "http" for every other one (also for a base
// address written without a scheme).
std::string_view SchemeOf(std::string_view address) {
  return StartsWithIgnoreCase(address, kHttps) ? "https" : "http";
}

bool IsSchemeByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

}  // namespace

std::string AddressHost(std::string_view address, Stepping mode) {
  // Without a web scheme, only a text with a "." is taken for a host name ("www.x.com/a/").
  if (!HasWebScheme(address) && !ContainsIgnoreCase(address, ".", mode)) return "";
  // The port stays: a page served from h:8080 has its rooted references on h:8080 as well. A query
  // or fragment right after the host ("http://h.com?x") is not part of it.
  return AsciiLower(SplitAddress(address).authority);
}

std::string ResolveAddress(std::string_view written, std::string_view folder,
                           const AddressContext& context) {
  const Stepping mode = context.mode;
  // Read as a browser reads it: a reference broken over lines is one address.
  const std::string read = ReferenceAsRead(written);
  const std::string_view reference = read;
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
  return ReplaceText(folder, AddressHost(folder, mode), AddressHost(base, mode), 1,
                     CaseSensitivity::Ignore, mode) +
         std::string(reference);
}

bool HasWebScheme(std::string_view address) {
  return StartsWithIgnoreCase(address, kHttp) || StartsWithIgnoreCase(address, kHttps);
}

bool IsFetchableReference(std::string_view reference) {
  const std::string read = ReferenceAsRead(reference);
  const std::string_view value = read;
  if (value.empty() || value.front() == '#') return false;
  // A template placeholder: the text is filled in by a script or a server, never requested as
  // written.
  for (std::string_view placeholder : {"${", "{{", "<%"})
    if (FindText(value, placeholder, CaseSensitivity::Match, Stepping::Byte) > 0) return false;

  // A scheme is the run of letters, digits, "+", "-" and "." before the first ":"; a "/", "?" or
  // any other byte before that ":" makes the ":" part of a path or query instead.
  const long colon = FindText(value, ":", CaseSensitivity::Match, Stepping::Byte);
  if (colon <= 1) return true;
  const std::string scheme = TextLeft(value, colon - 1);
  for (unsigned char c : scheme) {
    if (!IsSchemeByte(c)) return true;
  }
  return EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https");
}

}  // namespace zandrel
