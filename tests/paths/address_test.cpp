/*
 * Checks how ResolveAddress turns a reference found in a page or stylesheet into the address to
 * request, from the page's folder, an optional base address and the stylesheet's folder.
 * AddressHost's tests check the lowercased host with its port, and HasWebScheme and
 * IsFetchableReference decide which references are fetched at all. The tables are
 * value-parameterized, and the PrintTo overloads let failures name each case. Every call uses
 * Stepping::Byte.
 */
#include "paths/address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandrel {
namespace {

// `folder` is the stylesheet's folder, or "" for a reference in the page; `base` is "" when the
// page sets no base address; `expected` is compared as exact text.
struct ResolveCase {
  const char* reference;
  const char* folder;
  const char* pageDirectory;
  const char* base;
  const char* expected;
};

// Found by argument-dependent lookup; gtest prints a parameter with it in place of raw bytes,
// showing the reference and its folder.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.reference << " in " << c.folder; }

// The page's folder, ending in "/", so a relative reference is appended straight after it.
constexpr const char* kPage = "http://www.site.com/news/";

class ResolveAddressTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveAddressTest, Resolves) {
  const ResolveCase& c = GetParam();
  // Page folder, base, then stepping, in the order AddressContext's members take them here.
  const AddressContext context{c.pageDirectory, c.base, Stepping::Byte};
  EXPECT_EQ(ResolveAddress(c.reference, c.folder, context), c.expected)
      << "reference " << c.reference << ", folder " << c.folder << ", base " << c.base;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResolveAddressTest,
    ::testing::Values(
        // Absolute references, in any letter case and anywhere in the text, stay as they are.
        ResolveCase{"HTTP://Other.com/a.gif", "", kPage, "", "HTTP://Other.com/a.gif"},
        ResolveCase{"go.php?to=http://x.com/", "", kPage, "", "go.php?to=http://x.com/"},
        ResolveCase{"https://x.com/a.gif", "", kPage, "", "https://x.com/a.gif"},
        ResolveCase{"hTTps://x.com/a.gif", "http://css.com/s/", kPage, "http://b.com/",
                    "hTTps://x.com/a.gif"},
        // Relative to the page; dot segments are left for the server.
        ResolveCase{"img/a.gif", "", kPage, "", "http://www.site.com/news/img/a.gif"},
        ResolveCase{"../img/a.gif", "", kPage, "", "http://www.site.com/news/../img/a.gif"},
        // Rooted at the page's host, keeping the page's scheme and port.
        ResolveCase{"/img/a.gif", "", kPage, "", "http://www.site.com/img/a.gif"},
        ResolveCase{"/img/a.gif", "", "https://www.site.com/news/", "",
                    "https://www.site.com/img/a.gif"},
        ResolveCase{"/img/a.gif", "", "http://127.0.0.1:8080/news/", "",
                    "http://127.0.0.1:8080/img/a.gif"},
        ResolveCase{"/img/a.gif", "", "http://LocalHost/news/", "", "http://localhost/img/a.gif"},
        ResolveCase{"/", "", kPage, "", "http://www.site.com/"},
        // Protocol-relative references name their own host and take the scheme of the page.
        ResolveCase{"//cdn.x.com/a.js", "", kPage, "", "http://cdn.x.com/a.js"},
        ResolveCase{"//cdn.x.com/a.js", "", "https://www.site.com/", "", "https://cdn.x.com/a.js"},
        ResolveCase{"//cdn.x.com/a.js", "", kPage, "https://b.com/", "https://cdn.x.com/a.js"},
        // A base address replaces the page for relative and rooted references.
        ResolveCase{"img/a.gif", "", kPage, "http://b.com/base/", "http://b.com/base/img/a.gif"},
        ResolveCase{"img/a.gif", "", kPage, "http://b.com/base", "http://b.com/baseimg/a.gif"},
        ResolveCase{"/img/a.gif", "", kPage, "http://B.com:81/base/", "http://b.com:81/img/a.gif"},
        ResolveCase{"/img/a.gif", "", "https://www.site.com/", "http://b.com/",
                    "http://b.com/img/a.gif"},
        ResolveCase{"/img/a.gif", "", kPage, "https://b.com/", "https://b.com/img/a.gif"},
        // References of a stylesheet resolve against its folder, moved to the base's host.
        ResolveCase{"bg.gif", "http://css.site.com/style/", kPage, "",
                    "http://css.site.com/style/bg.gif"},
        ResolveCase{"../i/bg.gif", "http://CSS.site.com/style/", kPage, "http://b.com/x/",
                    "http://b.com/style/../i/bg.gif"},
        ResolveCase{"bg.gif", "http://css.site.com:81/style/", kPage, "http://b.com:82/",
                    "http://b.com:82/style/bg.gif"},
        // A rooted reference in a stylesheet still goes to the page's (or base's) host.
        ResolveCase{"/bg.gif", "http://css.site.com/style/", kPage, "",
                    "http://www.site.com/bg.gif"},
        // Read as a browser reads it: tabs and line breaks go, the ends are trimmed.
        ResolveCase{"nl\r\nX-Evil: 1.gif", "", kPage, "",
                    "http://www.site.com/news/nlX-Evil: 1.gif"},
        ResolveCase{" \timg/a\n.gif\x01", "", kPage, "", "http://www.site.com/news/img/a.gif"},
        ResolveCase{"\n/a.gif", "", kPage, "", "http://www.site.com/a.gif"},
        ResolveCase{"\thttp://x.com/\r\na.gif", "", kPage, "", "http://x.com/a.gif"}));

// `expected` is "" where no host is found.
struct HostCase {
  const char* address;
  const char* expected;
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.address; }

class AddressHostTest : public ::testing::TestWithParam<HostCase> {};

// The whole host is lowercased and any port is kept, as in "secure.site.com:8443".
TEST_P(AddressHostTest, Extracts) {
  EXPECT_EQ(AddressHost(GetParam().address, Stepping::Byte), GetParam().expected)
      << GetParam().address;
}

// A "?" or "#" ends the host. Without a scheme, "localhost/x" gives "" because the text has no
// ".".
INSTANTIATE_TEST_SUITE_P(Table, AddressHostTest,
                         ::testing::Values(HostCase{"http://WWW.Site.COM/a/b.gif", "www.site.com"},
                                           HostCase{"HTTP://www.site.com", "www.site.com"},
                                           HostCase{"https://Secure.Site.com:8443/x",
                                                    "secure.site.com:8443"},
                                           HostCase{"HTTPS://b.com", "b.com"},
                                           HostCase{"http://127.0.0.1:8080/", "127.0.0.1:8080"},
                                           HostCase{"http://localhost/x", "localhost"},
                                           HostCase{"http://h.com?x=1/2", "h.com"},
                                           HostCase{"http://h.com#top", "h.com"},
                                           // Without a scheme, only a text with a "." counts.
                                           HostCase{"www.Site.com/a/", "www.site.com"},
                                           HostCase{"www.site.com", "www.site.com"},
                                           HostCase{"localhost/x", ""}, HostCase{"", ""}));

TEST(AddressHostTest, RootedReferenceUnderHostlessBaseHasEmptyHost) {
  const AddressContext context{kPage, "base/", Stepping::Byte};
  EXPECT_EQ(ResolveAddress("/a.gif", "", context), "http:///a.gif");
}

TEST(AddressSchemeTest, HasWebScheme) {
  EXPECT_TRUE(HasWebScheme("http://a"));
  EXPECT_TRUE(HasWebScheme("HTTPS://a"));
  EXPECT_FALSE(HasWebScheme("ftp://a"));
  EXPECT_FALSE(HasWebScheme("x?u=http://a"));
  EXPECT_FALSE(HasWebScheme("http:/a"));
  EXPECT_FALSE(HasWebScheme(""));
}

// A ":" after a "/", "." or "?" does not make a scheme, so "img/x:y.gif", "./a:b.gif" and
// "a.php?t=1:2" are fetched.
TEST(AddressSchemeTest, FetchableReferences) {
  const std::vector<std::string> fetchable = {
      "a.gif",           "img/a.gif",   "/a.gif",      "//cdn.com/a.gif", "http://a.com/x.gif",
      "HTTPS://a.com/x", "a.php?t=1:2", "img/x:y.gif", "./a:b.gif",       "?q=mailto:x",
      "a b.gif"};
  for (const std::string& reference : fetchable) {
    EXPECT_TRUE(IsFetchableReference(reference)) << reference;
  }
  // Refused: empty or blank text, fragment-only references, and anything opening with a scheme
  // other than http or https, including "a+b.c-d:x" and a drive letter as in "C:\\". Leading
  // whitespace and embedded CR LF are removed before the check, so "java\r\nscript:go()" is
  // refused.
  const std::vector<std::string> notFetchable = {"",
                                                 " \t",
                                                 "#",
                                                 "#top",
                                                 "data:image/png;base64,AAAA",
                                                 "DATA:x",
                                                 "javascript:void(0)",
                                                 " JavaScript:go()",
                                                 "\r\n#top",
                                                 "java\r\nscript:go()",
                                                 "mailto:a@b.com",
                                                 "tel:123",
                                                 "about:blank",
                                                 "blob:http://a.com/1",
                                                 "ftp://a.com/x",
                                                 "C:\\x.gif",
                                                 "view-source:http://a",
                                                 "a+b.c-d:x"};
  for (const std::string& reference : notFetchable) {
    EXPECT_FALSE(IsFetchableReference(reference)) << reference;
  }
}

}  // namespace
}  // namespace zandrel
