// Splitting an address into its parts: the one place that knows where a scheme, a host and a path
// begin and end. Every part is a view into the address as written; nothing is decoded.
#pragma once

#include <string>
#include <string_view>

namespace zandrel {

struct AddressParts {
  std::string_view scheme;     // before "://"; "" for an address written without a scheme
  std::string_view authority;  // after "://" (or from the start) up to "/", "?", "#" or the end
  std::string_view userInfo;   // the authority before its last "@", without the "@"
  std::string_view host;       // the authority after the user info, with its ":port"
  std::string_view hostName;   // the host without its port (an IPv6 host keeps its brackets)
  std::string_view port;       // the digits after the host's ":", "" when none is written
  std::string_view path;       // from the "/" after the authority up to "?", "#" or the end
  std::string_view query;      // from "?" up to "#" or the end, with the "?"
  std::string_view fragment;   // from "#" to the end, with the "#"

  // Offset of the path (the end of the authority) in the address.
  size_t pathStart = 0;
};

// Splits an absolute address: "scheme://user@host:port/path?query#fragment". Without "://" the
// text up to the first "/", "?" or "#" is the authority ("127.0.0.1:8080/d/x.html"). A "\" ends
// the authority as a "/" does, as a browser reads a web address ("http://h\d\x.html" has the host
// "h" and the path "\d\x.html").
AddressParts SplitAddress(std::string_view address);

// The address with every "\" before its query and fragment turned into "/", as a browser reads a
// web address ("http://h\d\img\a.gif" -> "http://h/d/img/a.gif"); a "\" in the query or the
// fragment stays.
std::string WithSlashes(std::string_view address);

// The address with the "." and ".." segments of its path resolved and the "\" of its path read
// as "/", as a request sends it ("http://h/css/../img/x.gif" -> "http://h/img/x.gif",
// "http://h/css\..\x.gif" -> "http://h/x.gif"); the query and fragment stay as they are.
std::string WithoutDotSegments(std::string_view address);

// The default port of a web scheme ("443" for https, "80" for every other one).
std::string_view DefaultPort(std::string_view scheme);

}  // namespace zandrel
