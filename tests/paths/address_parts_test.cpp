/*
 * Checks how SplitAddress cuts an address into scheme, user info, host, host name, port, path,
 * query and fragment, and how WithoutDotSegments resolves "." and ".." in the path while leaving
 * the rest as it is. Each test walks a table of rows and checks every field of the result.
 */
#include "paths/address_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace zandrel::testing {
namespace {

// Each field is the expected text of the matching AddressParts member; "" means the address has no
// such part.
struct SplitCase {
  const char* address;
  const char* scheme;
  const char* userInfo;
  const char* host;
  const char* hostName;
  const char* port;
  const char* path;
  const char* query;
  const char* fragment;
};

// Worked rows: `host` keeps the port and `hostName` drops it, with IPv6 brackets kept
// ("[::1]:8080" gives "[::1]"). A "#" before any "?" makes the rest the fragment ("#b?c"). A "?"
// ends the host even with no path. A "\\" ends the host too and stays as it is in the path and
// query.
TEST(SplitAddressTest, EveryAddressForm) {
  const SplitCase cases[] = {
      {"http://h.com/a/b.css", "http", "", "h.com", "h.com", "", "/a/b.css", "", ""},
      {"HTTPS://H.com:8443/x?y=1#z", "HTTPS", "", "H.com:8443", "H.com", "8443", "/x", "?y=1",
       "#z"},
      {"127.0.0.1:8080/d/index.html", "", "", "127.0.0.1:8080", "127.0.0.1", "8080",
       "/d/index.html", "", ""},
      {"www.x.com", "", "", "www.x.com", "www.x.com", "", "", "", ""},
      {"http://u:p@h:81/p", "http", "u:p", "h:81", "h", "81", "/p", "", ""},
      {"http://[::1]:8080/v6", "http", "", "[::1]:8080", "[::1]", "8080", "/v6", "", ""},
      {"http://[::1]/v6", "http", "", "[::1]", "[::1]", "", "/v6", "", ""},
      {"http://h.com?q=1", "http", "", "h.com", "h.com", "", "", "?q=1", ""},
      {"http://h.com#top", "http", "", "h.com", "h.com", "", "", "", "#top"},
      {"http://h.com/a#b?c", "http", "", "h.com", "h.com", "", "/a", "", "#b?c"},
      {"h.com/go?to=http://x.com/", "", "", "h.com", "h.com", "", "/go", "?to=http://x.com/", ""},
      {"http://h.com:81\\d\\x.html?a\\b", "http", "", "h.com:81", "h.com", "81", "\\d\\x.html",
       "?a\\b", ""},
      {"h.com\\d/x", "", "", "h.com", "h.com", "", "\\d/x", "", ""},
  };
  for (const SplitCase& c : cases) {
    // All rows share one test, so the trace tags each failure with its address.
    SCOPED_TRACE(c.address);
    const AddressParts parts = SplitAddress(c.address);
    EXPECT_EQ(parts.scheme, c.scheme);
    EXPECT_EQ(parts.userInfo, c.userInfo);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.hostName, c.hostName);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.path, c.path);
    EXPECT_EQ(parts.query, c.query);
    EXPECT_EQ(parts.fragment, c.fragment);
  }
}

// A ".." above the root is dropped ("/../../x" gives "/x"), and "/a/.." keeps the trailing "/".
TEST(WithoutDotSegmentsTest, ResolvesThePathOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/css/../img/x.gif", "http://h/img/x.gif"},
      {"http://h/a/./b/../c.png?v=../1#../f", "http://h/a/c.png?v=../1#../f"},
      {"http://h/../../x", "http://h/x"},
      {"http://h/a/..", "http://h/"},
      {"http://h/plain/path.css", "http://h/plain/path.css"},
      // Without a scheme the host stays whole: its first character is not taken for a path.
      {"127.0.0.1:8080/d/css/../img/a.gif", "127.0.0.1:8080/d/img/a.gif"},
      // A "\\" of the path is a "/", as a request sends it; one in the query stays.
      {"http://h\\css\\..\\img\\x.gif?a\\..\\b", "http://h/img/x.gif?a\\..\\b"},
      {"http://h/a\\b.gif", "http://h/a/b.gif"},
  };
  for (const auto& [address, expected] : cases) {
    EXPECT_EQ(WithoutDotSegments(address), expected) << address;
  }
}

}  // namespace
}  // namespace zandrel::testing
