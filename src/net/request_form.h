// What a request carries besides its method: the address as it goes on the wire and the header
// lines. Plain text in, plain text out, so the form is checked without a server.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/fetch_settings.h"

namespace zandrel {

// Reads every "\" before the query as "/" (WithSlashes), as a browser does, then percent-encodes,
// after the scheme and host, every byte that may not stand in a URL: bytes up to 0x20 (space and
// controls), 0x7F, bytes >= 0x80, and '"' '<' '>' '\' '^' '`' '{' '|' '}'.
// '%' stays as it is, so an address that is already encoded is unchanged. The scheme and host
// are left alone (libcurl handles international host names itself).
std::string EncodeAddressForRequest(std::string_view address);

// The address handed to libcurl: encoded, parsed, with the scheme http or https (an address
// without a scheme is http) and a host; "" when it is none of that.
std::string RequestUrl(std::string_view address);

// Whether a line may be sent as a request header: "NAME: VALUE" (or "NAME:" / "NAME;", which
// libcurl reads as "drop this header" / "send it empty"), NAME made of the characters HTTP
// allows in a header name, and no CR, LF or NUL anywhere (a line break would start a header of
// the page's choosing).
bool IsHeaderLine(std::string_view line);

// The header lines of every request besides Host and User-Agent: "Accept: */*",
// "Cache-Control: no-cache" and "Pragma: no-cache", then the settings' extra headers in their
// order. An extra header replaces a fixed one of the same name (ignoring case); an extra header
// that is not a header line (IsHeaderLine) is left out.
std::vector<std::string> RequestHeaderLines(const FetchSettings& settings);

}  // namespace zandrel
