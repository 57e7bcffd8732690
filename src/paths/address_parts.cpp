/*
 * Splits addresses into parts and rewrites their paths. SplitAddress returns views into the text
 * it is given and decodes nothing. WithSlashes and WithoutDotSegments each split the address
 * again, so the bounds of the path always match the text being rewritten. WithoutDotSegments turns
 * "\" into "/" before it looks for dot segments, so "\..\" is resolved as "/../" is. DefaultPort
 * supplies the port that callers compare against or drop.
 */
#include "paths/address_parts.h"

#include <vector>

#include "text/ascii.h"

namespace zandrel {

AddressParts SplitAddress(std::string_view address) {
  AddressParts parts;
  size_t authorityStart = 0;
  const size_t schemeEnd = address.find("://");
  // A "://" after a "/", "\\", "?" or "#" belongs to the path or query, not to a scheme.
  if (schemeEnd != std::string_view::npos &&
      address.substr(0, schemeEnd).find_first_of("/\\?#") == std::string_view::npos) {
    parts.scheme = address.substr(0, schemeEnd);
    authorityStart = schemeEnd + 3;
  }
  size_t authorityEnd = address.find_first_of("/\\?#", authorityStart);
  if (authorityEnd == std::string_view::npos) authorityEnd = address.size();
  parts.pathStart = authorityEnd;
  parts.authority = address.substr(authorityStart, authorityEnd - authorityStart);

  const size_t at = parts.authority.rfind('@');
  parts.host = parts.authority;
  if (at != std::string_view::npos) {
    parts.userInfo = parts.authority.substr(0, at);
    parts.host = parts.authority.substr(at + 1);
  }
  parts.hostName = parts.host;
  // The ":" is searched for only after a "]", so "[::1]:8080" gives the host name "[::1]" and the
  // port "8080".
  const size_t bracket = parts.host.find(']');
  const size_t colon = parts.host.find(':', bracket == std::string_view::npos ? 0 : bracket);
  if (colon != std::string_view::npos) {
    parts.hostName = parts.host.substr(0, colon);
    parts.port = parts.host.substr(colon + 1);
  }

  std::string_view rest = address.substr(authorityEnd);
  // The fragment is cut off before the query is looked for, so in "/a#b?c" the fragment is "#b?c"
  // and the query is empty.
  const size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    parts.fragment = rest.substr(hash);
    rest = rest.substr(0, hash);
  }
  const size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    parts.query = rest.substr(question);
    rest = rest.substr(0, question);
  }
  parts.path = rest;
  return parts;
}

std::string WithSlashes(std::string_view address) {
  std::string result(address);
  const AddressParts parts = SplitAddress(address);
  // A "\" after this offset is in the query or the fragment and is left as it is.
  const size_t end = parts.pathStart + parts.path.size();
  for (size_t i = 0; i < end; ++i)
    if (result[i] == '\\') result[i] = '/';
  return result;
}

std::string WithoutDotSegments(std::string_view written) {
  const std::string slashed = WithSlashes(written);
  const std::string_view address = slashed;
  const AddressParts parts = SplitAddress(address);
  const std::string_view path = parts.path;
  // A path with no "/." holds no dot segment to resolve, so no rebuild is needed.
  if (path.find("/.") == std::string_view::npos) return slashed;
  const size_t pathStart = parts.pathStart;
  const size_t pathEnd = pathStart + path.size();
  // The dot segments resolved as the request will send them.
  std::vector<std::string_view> segments;
  // The loop starts at 1 to skip the path's leading "/", which the "/." check above shows is
  // there.
  size_t pos = 1;
  while (true) {
    const size_t slash = path.find('/', pos);
    const std::string_view segment =
        path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    const bool last = slash == std::string_view::npos;
    if (segment == "..") {
      // A ".." at the root removes nothing, so "/../x" becomes "/x".
      if (!segments.empty()) segments.pop_back();
      // A trailing ".." or "." leaves the address ending in a folder: "/a/b/.." gives the segments
      // "a" and "", which join to "/a/".
      if (last) segments.push_back("");
    } else if (segment == ".") {
      if (last) segments.push_back("");
    } else {
      segments.push_back(segment);
    }
    if (last) break;
    pos = slash + 1;
  }
  // The text before the path is kept, each segment is written after a "/", and then the query and
  // fragment are added back unchanged.
  std::string key(address.substr(0, pathStart));
  for (std::string_view segment : segments) {
    key += '/';
    key += segment;
  }
  key += address.substr(pathEnd);
  return key;
}

std::string_view DefaultPort(std::string_view scheme) {
  // The comparison ignores case, and every other scheme, "" included, gets "80".
  return EqualsIgnoreCase(scheme, "https") ? "443" : "80";
}

}  // namespace zandrel
