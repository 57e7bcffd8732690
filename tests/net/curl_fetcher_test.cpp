// TransferEngine against the local test server: the request form, bodies byte for byte, failures.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "net/transfer_engine.h"
#include "support/fetch_text.h"
#include "support/http_server.h"
#include "support/raw_server.h"
#include "support/temp_dir.h"

namespace zandrel {
namespace {

using testing::RecordedRequest;
using testing::TestServer;
using testing::Why;

// Appends every byte value from 0 to 255 three times, 768 bytes in all, so a body that loses or
// alters any byte value, NUL and high bytes included, fails the comparison in
// ReturnsEveryByteIncludingZeroAndHighBytes.
std::string AllBytes() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  }
  return bytes;
}

// compare() with position 0 and the prefix's length is 0 only when text begins with prefix; a text
// shorter than the prefix compares unequal, so the result is false and nothing throws.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Pins the fixed request form: HTTP/1.0, the query kept in the target as written, a fixed
// User-Agent, no-cache headers, a Host carrying the port, and no Accept-Encoding or Cookie when
// nothing asks for them.
TEST(CurlFetcherTest, SendsHttp10GetWithTheOriginalHeaders) {
  TestServer server;
  server.Serve("/page.html", "<html></html>", "text/html");
  TransferEngine fetcher;

  const FetchResult result = fetcher.Fetch(server.Url("/page.html?x=1&y=2"));

  EXPECT_TRUE(result.has_value()) << Why(result);
  EXPECT_EQ(result.value_or(""), "<html></html>");
  // Why gives the failure's reason; on success it is the empty string, so this checks that a
  // success carries no reason.
  EXPECT_EQ(Why(result), "");
  // Exactly one recorded request means the fetch sent no extra request before or after the GET.
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.version, "HTTP/1.0");
  EXPECT_EQ(request.target, "/page.html?x=1&y=2");
  EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(request.Header("Accept"), "*/*");
  EXPECT_EQ(request.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(request.Header("Pragma"), "no-cache");
  EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_FALSE(request.HasHeader("Accept-Encoding"));
  EXPECT_FALSE(request.HasHeader("Cookie"));
}

TEST(CurlFetcherTest, ReturnsEveryByteIncludingZeroAndHighBytes) {
  TestServer server;
  const std::string bytes = AllBytes();
  server.Serve("/blob.bin", bytes, "application/octet-stream");
  TransferEngine fetcher;

  const FetchResult result = fetcher.Fetch(server.Url("/blob.bin"));

  EXPECT_TRUE(result.has_value()) << Why(result);
  // The size is compared first, so a body cut short at some byte shows up as a length mismatch
  // before the full content comparison.
  EXPECT_EQ(result.value_or("").size(), bytes.size());
  EXPECT_EQ(result.value_or(""), bytes);
}

TEST(CurlFetcherTest, EmptyBodyIsASuccess) {
  TestServer server;
  server.Serve("/empty.css", "", "text/css");
  TransferEngine fetcher;

  const FetchResult result = fetcher.Fetch(server.Url("/empty.css"));

  // A failure also gives "" through value_or, so has_value is the check that tells an empty
  // success apart from a failure.
  EXPECT_TRUE(result.has_value()) << Why(result);
  EXPECT_EQ(result.value_or(""), "");
}

// A final status of 400 or above is a failure named by its code.
TEST(CurlFetcherTest, FailedStatusesAreFailuresNamedByTheirCode) {
  TestServer server;
  server.Serve("/gone.gif", testing::Response{404, {}, "no such file"});
  // The 500 body is six bytes with a NUL inside; only the status code shapes the reason, never the
  // body.
  server.Serve("/broken.js", testing::Response{500, {}, std::string("oops\0!", 6)});
  server.Redirect("/a.gif", "/missing.gif");
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"/gone.gif", "HTTP 404"},
      {"/broken.js", "HTTP 500"},
      {"/nothing-here", "HTTP 404"},
      {"/a.gif", "HTTP 404"},  // a redirect to a failure is that failure
  };
  // One fetcher runs every case in turn, so a failure must not leave state that changes the next
  // fetch.
  TransferEngine fetcher;
  for (const auto& c : cases) {
    const FetchResult result = fetcher.Fetch(server.Url(c.path));
    EXPECT_FALSE(result.has_value()) << c.path;
    EXPECT_EQ(Why(result), c.reason) << c.path;
  }
}

// A host whose name is not found fails each of its files as a connection failure, one at a time
// or several at once; other hosts are not affected.
TEST(CurlFetcherTest, AHostThatCannotBeLookedUpFailsEveryFile) {
  TestServer server;
  server.Serve("/a.gif", "GIF");
  for (const int jobs : {1, 4}) {
    TransferOptions options;
    options.jobs = jobs;
    TransferEngine fetcher(options);
    // Names under .invalid never resolve, so the lookup fails without reaching any real host.
    const std::vector<std::string> files = {"http://zandrel-test.invalid/a.gif",
                                            "http://zandrel-test.invalid/b.gif",
                                            "http://ZANDREL-TEST.invalid/c.gif"};
    fetcher.Prefetch(files);
    std::string first;
    for (const std::string& file : files) {
      const FetchResult result = fetcher.Fetch(file);
      ASSERT_FALSE(result.has_value()) << file;
      EXPECT_EQ(result.error().kind, FetchError::Kind::ConnectFailed) << file;
      // One at a time, the later files fail from the memory of the first failure, in its words;
      // several at once may have asked before the first failed.
      if (first.empty()) first = Why(result);
      if (jobs == 1) {
        EXPECT_EQ(Why(result), first) << file;
      }
    }
    // After the failures, a different host still answers: the failure memory belongs to the
    // unresolvable host alone.
    EXPECT_TRUE(fetcher.Fetch(server.Url("/a.gif")).has_value()) << jobs;
  }
}

TEST(CurlFetcherTest, UnreachablePortIsAConnectionFailure) {
  TransferEngine fetcher;
  // Nothing listens on this port, so the connection is refused rather than timing out.
  const int port = testing::UnusedPort();

  const FetchResult result =
      fetcher.Fetch("http://127.0.0.1:" + std::to_string(port) + "/index.html");

  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(StartsWith(Why(result), "连接失败：")) << Why(result);
  // A failure carries no partial body.
  EXPECT_EQ(result.value_or(""), "");
}

TEST(CurlFetcherTest, PercentEncodesSpaceAndHighBytesInThePath) {
  TestServer server;
  server.Serve("/my files/\xE4\xB8\xAD\xB0\xA1.css", "body{}", "text/css");
  TransferEngine fetcher;

  const FetchResult result = fetcher.Fetch(server.Url("/my files/\xE4\xB8\xAD\xB0\xA1.css"));

  EXPECT_TRUE(result.has_value()) << Why(result);
  EXPECT_EQ(result.value_or(""), "body{}");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The space becomes %20 and every byte at or above 0x80 becomes its own %XX in uppercase hex;
  // the bytes are escaped as they stand.
  EXPECT_EQ(requests[0].target, "/my%20files/%E4%B8%AD%B0%A1.css");
}

TEST(CurlFetcherTest, PercentEncodesUnsafeAsciiAndKeepsPercent) {
  TestServer server;
  TransferEngine fetcher;

  // A "\\" of the path is a "/", as a browser reads it; one in the query is encoded.
  fetcher.Fetch(server.Url("/a%41{b}|c^d`e\"f<g>h\\i.gif?q=x y\\z"));
  // "%zz" is not a valid escape, yet its percent is sent as is rather than as %25; the tab and the
  // 0x01 byte in the query become %09 and %01.
  fetcher.Fetch(server.Url("/100%zz.css?\t=\x01"));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The existing %41 is kept and not decoded; braces, pipe, caret, backtick, quote and angle
  // brackets are escaped; the path's backslash becomes "/", while the query's space and backslash
  // become %20 and %5C.
  EXPECT_EQ(requests[0].target, "/a%41%7Bb%7D%7Cc%5Ed%60e%22f%3Cg%3Eh/i.gif?q=x%20y%5Cz");
  EXPECT_EQ(requests[1].target, "/100%zz.css?%09=%01");
}

TEST(CurlFetcherTest, EncodeAddressLeavesSchemeAndHostAlone) {
  // The host keeps its case and its port, and the fragment after "#" is escaped just like the path
  // and the query.
  EXPECT_EQ(EncodeAddressForRequest("http://Host.example:81/a b?c d#e f"),
            "http://Host.example:81/a%20b?c%20d#e%20f");
  // Already escaped sequences pass through unchanged rather than being escaped a second time.
  EXPECT_EQ(EncodeAddressForRequest("http://h/%E4%B8%AD"), "http://h/%E4%B8%AD");
  EXPECT_EQ(EncodeAddressForRequest("http://h/\x01\x7F\xFF"), "http://h/%01%7F%FF");
  // An address without a path gets no "/" added.
  EXPECT_EQ(EncodeAddressForRequest("http://h"), "http://h");
  // Every backslash before the "?" becomes "/", including the one right after the port; those in
  // the query and the fragment become %5C.
  EXPECT_EQ(EncodeAddressForRequest("http://h:81\\d\\a b.gif?x\\y#z\\"),
            "http://h:81/d/a%20b.gif?x%5Cy#z%5C");
  EXPECT_EQ(EncodeAddressForRequest(""), "");
}

TEST(CurlFetcherTest, ResolvesDotSegmentsBeforeSending) {
  TestServer server;
  server.Serve("/css/b.css", "b", "text/css");
  TransferEngine fetcher;

  // "img/.." cancels out, so the server sees /css/b.css and never the dot segments.
  const FetchResult result = fetcher.Fetch(server.Url("/css/img/../b.css"));

  EXPECT_TRUE(result.has_value()) << Why(result);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/css/b.css");
}

TEST(CurlFetcherTest, FollowsRedirects) {
  TestServer server;
  server.Redirect("/old.css", "/moved/new.css", 301);
  server.Redirect("/moved/new.css", server.Url("/final.css"), 302);
  server.Serve("/final.css", "final", "text/css");
  TransferEngine fetcher;

  const FetchResult result = fetcher.Fetch(server.Url("/old.css"));

  EXPECT_TRUE(result.has_value()) << Why(result);
  EXPECT_EQ(result.value_or(""), "final");
  const auto requests = server.Requests();
  // One request for the original address and one for each of the two redirects; the followed
  // requests are also HTTP/1.0.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, "/moved/new.css");
  EXPECT_EQ(requests[2].target, "/final.css");
  EXPECT_EQ(requests[2].version, "HTTP/1.0");
}

TEST(CurlFetcherTest, RedirectToAnotherSchemeIsRefused) {
  TestServer server;
  // A redirect to a file: address is not followed; the fetch fails with the reason given for an
  // unsupported scheme.
  server.Redirect("/a.gif", "file:///etc/passwd");
  TransferEngine fetcher;

  const FetchResult result = fetcher.Fetch(server.Url("/a.gif"));

  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(StartsWith(Why(result), "不支持的协议：")) << Why(result);
  EXPECT_EQ(result.value_or(""), "");
}

TEST(CurlFetcherTest, SendsTheCookieFile) {
  TestServer server;
  testing::TempDir dir;
  const auto cookieFile = dir.path() / "cookies.txt";
  testing::WriteFileBytes(cookieFile,
                          "# Netscape HTTP Cookie File\n"
                          "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc123\n"
                          "127.0.0.1\tFALSE\t/private\tFALSE\t0\tonly\there\n"
                          "other.example\tFALSE\t/\tFALSE\t0\tforeign\tno\n");
  TransferOptions options;
  options.cookieFile = cookieFile.string();
  TransferEngine fetcher(options);

  fetcher.Fetch(server.Url("/index.html"));
  fetcher.Fetch(server.Url("/index.html"));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("Cookie"), "session=abc123");
  // The second request carries the same cookie, so the file's cookies last for the fetcher's whole
  // life.
  EXPECT_EQ(requests[1].Header("Cookie"), "session=abc123");
}

TEST(CurlFetcherTest, MissingCookieFileSendsNoCookie) {
  TestServer server;
  TransferOptions options;
  options.cookieFile = "/nonexistent/zandrel-cookies.txt";
  TransferEngine fetcher(options);

  const FetchResult result = fetcher.Fetch(server.Url("/index.html"));

  EXPECT_FALSE(server.Requests().at(0).HasHeader("Cookie"));
  // A missing cookie file is not an error: the request is still made and fails only because
  // nothing serves /index.html.
  EXPECT_EQ(Why(result), "HTTP 404");
}

TEST(CurlFetcherTest, SendsAddedCookies) {
  TestServer server;
  TransferOptions options;
  // Cookies in the options are loaded when the fetcher is built; AddCookie adds more afterwards.
  options.cookies.push_back({"127.0.0.1", "/", false, false, 0, "fromOptions", "1"});
  TransferEngine fetcher(options);
  Cookie cookie;
  cookie.name = "login";
  cookie.value = "u7";
  cookie.domain = "127.0.0.1";
  EXPECT_TRUE(fetcher.AddCookie(cookie).has_value());
  Cookie httpOnly = cookie;
  httpOnly.name = "hidden";
  // An httpOnly cookie is still sent, since the flag limits scripts and not HTTP requests.
  httpOnly.httpOnly = true;
  EXPECT_TRUE(fetcher.AddCookie(httpOnly).has_value());
  Cookie elsewhere = cookie;
  elsewhere.name = "elsewhere";
  // A cookie for another domain is accepted but never goes to 127.0.0.1.
  elsewhere.domain = ".example.com";
  EXPECT_TRUE(fetcher.AddCookie(elsewhere).has_value());
  Cookie broken = cookie;
  // A value containing a tab is refused by AddCookie; the cookies added before it are still sent.
  broken.value = "a\tb";
  EXPECT_FALSE(fetcher.AddCookie(broken).has_value());

  fetcher.Fetch(server.Url("/x"));

  const std::string sent = server.Requests().at(0).Header("Cookie");
  EXPECT_NE(sent.find("fromOptions=1"), std::string::npos) << sent;
  EXPECT_NE(sent.find("login=u7"), std::string::npos) << sent;
  EXPECT_NE(sent.find("hidden=u7"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("elsewhere"), std::string::npos) << sent;
}

TEST(CurlFetcherTest, KeepsCookiesTheServerSets) {
  TestServer server;
  // A Set-Cookie answer is kept inside the fetcher, and its Path=/ covers /next, so the next
  // request carries sid=42.
  server.Serve("/login", testing::Response{200, {{"Set-Cookie", "sid=42; Path=/"}}, "ok"});
  TransferEngine fetcher;

  fetcher.Fetch(server.Url("/login"));
  fetcher.Fetch(server.Url("/next"));

  EXPECT_EQ(server.Requests().at(1).Header("Cookie"), "sid=42");
}

TEST(CurlFetcherTest, MalformedAddressesAreInvalid) {
  TransferEngine fetcher;
  // These cover an empty address, a missing host, a host missing before a query, three schemes
  // other than http, and a space inside the host; each gives the same reason.
  for (const std::string address :
       {"", "http://", "http://?x", "ftp://127.0.0.1/x", "javascript:alert(1)",
        "file:///etc/passwd", "http://bad host/x"}) {
    const FetchResult result = fetcher.Fetch(address);
    EXPECT_FALSE(result.has_value()) << address;
    EXPECT_EQ(Why(result), "地址无效") << address;
  }
}

TEST(CurlFetcherTest, OneFetcherServesManyRequests) {
  TestServer server;
  server.Serve("/a", "A");
  server.Serve("/b", testing::Response{403, {}, "B"});
  TransferEngine fetcher;

  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fetcher.Fetch(server.Url("/a")).value_or(""), "A");
    const FetchResult b = fetcher.Fetch(server.Url("/b"));
    EXPECT_EQ(Why(b), "HTTP 403");
  }
  // Each Fetch makes its own request, and the 403s in between do not stop later successes.
  EXPECT_EQ(server.CountOf("/a"), 5u);
}

TEST(CurlFetcherTest, ServerServesAFolder) {
  TestServer server;
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "css");
  testing::WriteFileBytes(dir.path() / "index.html", "<p>home</p>");
  testing::WriteFileBytes(dir.path() / "css" / "a b.css", "p{}");
  server.ServeFolder(dir.path());
  TransferEngine fetcher;

  EXPECT_EQ(fetcher.Fetch(server.Url("/")).value_or(""), "<p>home</p>");
  EXPECT_EQ(fetcher.Fetch(server.Url("/css/a b.css")).value_or(""), "p{}");
  EXPECT_EQ(Why(fetcher.Fetch(server.Url("/css/missing.css"))), "HTTP 404");
  // An escaped dot-dot segment in the request does not reach files above the served folder; it
  // gets 404.
  EXPECT_EQ(Why(fetcher.Fetch(server.Url("/css/%2E%2E/index.html"))), "HTTP 404");
}

TEST(CurlFetcherTest, ServerAppliesHandlersAndDelay) {
  TestServer server;
  server.SetDelay(std::chrono::milliseconds(50));
  // Handle builds each answer from the recorded request; this handler echoes the target it
  // received.
  server.Handle("/echo", [](const RecordedRequest& request) {
    return testing::Response{200, {}, request.target};
  });
  TransferEngine fetcher;

  EXPECT_EQ(fetcher.Fetch(server.Url("/echo?k=v")).value_or(""), "/echo?k=v");
  EXPECT_EQ(server.CountOf("/echo"), 1u);
  // CountOf counts the path both with and without its query, one request either way.
  EXPECT_EQ(server.CountOf("/echo?k=v"), 1u);
  EXPECT_EQ(server.MaxConcurrentRequests(), 1);
}

TEST(CurlFetcherTest, StoppedFetcherFetchesNothing) {
  TestServer server;
  std::stop_source stop;
  // The stop token is the constructor's second argument; it is set before any fetch is made.
  TransferEngine fetcher({}, stop.get_token());
  stop.request_stop();

  const FetchResult result = fetcher.Fetch(server.Url("/a"));

  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(Why(result), "已取消");
  // A stopped fetcher fails at once, without connecting.
  EXPECT_TRUE(server.Requests().empty());
}

// A body whose memory cannot be had fails that file alone: nothing escapes into libcurl, and the
// fetcher goes on with the next address.
TEST(CurlFetcherTest, AllocationFailureOfABodyIsAFailure) {
  TestServer server;
  server.Serve("/big.bin", std::string(5000, 'b'));
  server.Serve("/small.bin", std::string(100, 's'));
  for (const bool badAlloc : {true, false}) {
    TransferOptions options;
    // The hook receives a byte count and passes counts of up to 1000, so the 100-byte body always
    // gets through while the 5000-byte body is the one expected to exceed the limit.
    // std::bad_alloc and any other exception each map to a reason of their own.
    options.beforeBodyGrows = [badAlloc](std::uint64_t bytes) {
      if (bytes <= 1000) return;
      if (badAlloc) throw std::bad_alloc();
      throw std::runtime_error("no room");
    };
    TransferEngine fetcher(options);

    const FetchResult big = fetcher.Fetch(server.Url("/big.bin"));
    EXPECT_FALSE(big.has_value());
    EXPECT_EQ(Why(big), badAlloc ? "内存不足" : "下载失败：无法保存收到的数据");
    // The failed fetch keeps none of the bytes it received.
    EXPECT_TRUE(big.value_or("").empty());
    // The same fetcher then fetches normally, so the thrown exception left it usable.
    const FetchResult small = fetcher.Fetch(server.Url("/small.bin"));
    EXPECT_TRUE(small.has_value()) << Why(small);
    EXPECT_EQ(small.value_or(""), std::string(100, 's'));
  }
}

}  // namespace
}  // namespace zandrel
