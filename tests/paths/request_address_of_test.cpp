/*
 * Checks that RequestAddressOf turns every spelling of one address into one request address, and
 * that RequestAddress values compare and hash by that text. It also checks ReferenceAsRead, which
 * only cleans a reference as written.
 */
#include "paths/request_address_of.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace zandrel::testing {
namespace {

TEST(RequestAddressTest, SpellingsOfOneFileHaveOneRequestAddress) {
  struct Case {
    std::string_view written;
    std::string_view request;
  };
  // Scheme and host go to lower case while the path keeps its case, dot segments and backslashes
  // resolve, and a port is dropped only when it is the scheme's default (80 for http, 443 for
  // https). A bare host gains a slash, a fragment goes along with an empty query, and a relative
  // reference is left as it stands.
  const Case cases[] = {
      {"http://h/p/img/a.gif", "http://h/p/img/a.gif"},
      {"HTTP://h/p/img/a.gif", "http://h/p/img/a.gif"},
      {"http://H.Example.COM/p/A.gif", "http://h.example.com/p/A.gif"},  // the path keeps its case
      {"http://h/p/img/../img/a.gif", "http://h/p/img/a.gif"},
      {"http://h/p/./img/a.gif#top", "http://h/p/img/a.gif"},
      {"HTTP://H:80/a/../b.gif", "http://h/b.gif"},
      {"https://h:443/b.gif", "https://h/b.gif"},
      {"http://h:443/b.gif", "http://h:443/b.gif"},
      {"https://h:80/b.gif", "https://h:80/b.gif"},
      {"http://h:8080/b.gif", "http://h:8080/b.gif"},
      {"http://h", "http://h/"},
      {"http://h?x=1", "http://h/?x=1"},
      {"http://h/x.eot?#iefix", "http://h/x.eot"},
      {"http://h/list.php?id=2", "http://h/list.php?id=2"},
      {"http://u:P@H/a", "http://u:P@h/a"},
      {"http://h/css\\..\\x.gif", "http://h/x.gif"},
      // Tabs and line breaks go wherever they stand; the ends lose spaces and controls.
      {"http://h/nl\r\nX-Evil: 1.gif", "http://h/nlX-Evil: 1.gif"},
      {" \x01http://h/a\t.gif \x7f", "http://h/a.gif"},
      {"relative/a.gif", "relative/a.gif"},
  };
  for (const Case& c : cases) EXPECT_EQ(RequestAddressOf(c.written).Text(), c.request) << c.written;
}

TEST(RequestAddressTest, ComparesAndHashesAsAValue) {
  EXPECT_EQ(RequestAddressOf("HTTP://h/a.gif"), RequestAddressOf("http://h/x/../a.gif#y"));
  EXPECT_NE(RequestAddressOf("http://h/a.gif"), RequestAddressOf("http://h/A.gif"));
  EXPECT_NE(RequestAddressOf("http://h/a.gif?1"), RequestAddressOf("http://h/a.gif?2"));
  // Two spellings of one address leave one element in the set, so the hash agrees with equality.
  const std::unordered_set<RequestAddress> set{RequestAddressOf("http://h/a"),
                                               RequestAddressOf("HTTP://H:80/a#b")};
  EXPECT_EQ(set.size(), 1u);
  EXPECT_TRUE(RequestAddress().Empty());
}

// Unlike RequestAddressOf, it removes line breaks and trims spaces and controls only at the ends,
// keeps a control inside, and turns an all-blank reference into an empty one.
TEST(ReferenceAsReadTest, DropsLineBreaksAndTrimsTheEnds) {
  EXPECT_EQ(ReferenceAsRead("nl\r\nX-Evil: 1.gif"), "nlX-Evil: 1.gif");
  EXPECT_EQ(ReferenceAsRead("\t img/a b.gif \x0b"), "img/a b.gif");
  EXPECT_EQ(ReferenceAsRead("a\x01.gif"), "a\x01.gif");  // a control inside stays
  EXPECT_EQ(ReferenceAsRead(" \r\n "), "");
}

}  // namespace
}  // namespace zandrel::testing
