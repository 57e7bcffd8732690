#include "paths/request_address_of.h"

#include "paths/address_parts.h"
#include "text/ascii.h"

namespace zandrel {
namespace {

bool IsSpaceOrControl(unsigned char c) { return c <= 0x20 || c == 0x7f; }

}  // namespace

std::string ReferenceAsRead(std::string_view written) {
  // Tabs and line breaks are controls too, so trimming first and dropping them after gives the
  // same text with one copy.
  size_t start = 0;
  while (start < written.size() && IsSpaceOrControl(static_cast<unsigned char>(written[start])))
    ++start;
  size_t end = written.size();
  while (end > start && IsSpaceOrControl(static_cast<unsigned char>(written[end - 1]))) --end;
  std::string read;
  read.reserve(end - start);
  for (char c : written.substr(start, end - start))
    if (c != '\t' && c != '\n' && c != '\r') read += c;
  return read;
}

RequestAddress RequestAddressOf(std::string_view resolved) {
  const std::string read = ReferenceAsRead(resolved);
  const AddressParts written = SplitAddress(read);
  // An empty query asks for the same file as none ("x.eot?#iefix" is x.eot).
  const size_t kept = read.size() - written.fragment.size() - (written.query == "?" ? 1 : 0);
  const std::string address = WithoutDotSegments(std::string_view(read).substr(0, kept));

  const AddressParts parts = SplitAddress(address);
  const bool web =
      EqualsIgnoreCase(parts.scheme, "http") || EqualsIgnoreCase(parts.scheme, "https");
  if (!web) return RequestAddress(address);
  std::string key = AsciiLower(parts.scheme) + "://";
  if (!parts.userInfo.empty()) key += std::string(parts.userInfo) + "@";
  key += AsciiLower(parts.hostName);
  if (!parts.port.empty() && parts.port != DefaultPort(parts.scheme)) {
    key += ":";
    key += parts.port;
  }
  const std::string_view rest = std::string_view(address).substr(parts.pathStart);
  if (parts.path.empty()) key += "/";
  key += rest;
  return RequestAddress(std::move(key));
}

}  // namespace zandrel
