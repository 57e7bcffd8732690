// The fetchers MakeFetcher makes follow the run's FetchSettings over real HTTP on 127.0.0.1: the
// user agent and extra headers, tries after a 5xx or a broken connection (never after a 4xx),
// the timeout of a stalled server, proxies, and the run's stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "net/make_fetcher.h"
#include "support/fetch_text.h"
#include "support/forward_proxy.h"
#include "support/http_server.h"
#include "support/raw_server.h"
#include "support/temp_dir.h"
#include "text/ascii.h"

namespace zandrel {
namespace {

using testing::ForwardProxy;
using testing::RawConnection;
using testing::RawServer;
using testing::Response;
using testing::TestServer;
using testing::Why;
using Clock = std::chrono::steady_clock;

// One job fetches only when asked; four jobs let workers fetch ahead of Fetch.
constexpr int kJobCounts[] = {1, 4};

FetchSettings Settings(int jobs) {
  FetchSettings settings;
  settings.jobs = jobs;
  // ProxyMode::None keeps the machine's proxy variables out of every test but the proxy cases,
  // which set a mode of their own.
  settings.proxyMode = ProxyMode::None;  // whatever the machine's environment says
  return settings;
}

// Fetches the addresses in order, announcing them first as a run does.
std::vector<FetchResult> FetchAll(Fetcher& fetcher, const std::vector<std::string>& addresses) {
  // Prefetch comes first so several jobs can start on later addresses while earlier ones are still
  // awaited; results keep the order of the addresses.
  fetcher.Prefetch(addresses);
  std::vector<FetchResult> results;
  for (const std::string& address : addresses) results.push_back(fetcher.Fetch(address));
  return results;
}

TEST(FetchSettingsTest, OneJobFetchesOneAtATimeAndSeveralFetchAhead) {
  TestServer server;
  // At 20 ms a request, even one at a time all three are done well within the 300 ms sleep, so a
  // fetcher that fetches ahead has made every request by the time of the check.
  server.SetDelay(std::chrono::milliseconds(20));
  for (const char* path : {"/a", "/b", "/c"}) server.Serve(path, path);
  const std::vector<std::string> site = {server.Url("/a"), server.Url("/b"), server.Url("/c")};
  for (const int jobs : kJobCounts) {
    server.ClearRequests();
    std::stop_source stop;
    const auto fetcher = MakeFetcher(Settings(jobs), stop.get_token());
    EXPECT_EQ(fetcher->FetchesAhead(), jobs > 1);

    fetcher->Prefetch(site);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // One at a time starts nothing ahead; several have fetched everything by now.
    EXPECT_EQ(server.Requests().size(), jobs > 1 ? site.size() : 0u) << jobs;
    for (const auto& address : site) EXPECT_TRUE(fetcher->Fetch(address).has_value()) << address;
    // Afterwards there are exactly three requests with either count, so answers fetched ahead are
    // handed out by Fetch and never fetched again.
    EXPECT_EQ(server.Requests().size(), site.size()) << jobs;
  }
}

TEST(FetchSettingsTest, UserAgentAndHeadersGoWithEveryRequest) {
  TestServer server;
  server.Serve("/a.css", "a");
  server.Serve("/b.gif", "b");
  server.Redirect("/moved.js", "/a.css");
  for (const int jobs : kJobCounts) {
    server.ClearRequests();
    FetchSettings settings = Settings(jobs);
    settings.userAgent = "ZandrelProbe/2.0 (X11; Linux)";
    // The lower-case "accept" header must replace the fixed Accept, while the third header holds a
    // CR LF and must be sent neither whole nor in part.
    settings.extraHeaders = {"X-Probe: one two", "accept: text/css", "X-Evil: 1\r\nX-Injected: 2"};
    std::stop_source stop;
    const auto fetcher = MakeFetcher(settings, stop.get_token());

    const auto results =
        FetchAll(*fetcher, {server.Url("/a.css"), server.Url("/b.gif"), server.Url("/moved.js")});

    for (const auto& result : results) EXPECT_TRUE(result.has_value()) << Why(result);
    const auto requests = server.Requests();
    // Four requests: the three addresses plus the request that follows the redirect, which must
    // carry the same headers.
    ASSERT_EQ(requests.size(), 4u);  // the redirect's target too
    for (const auto& request : requests) {
      EXPECT_EQ(request.Header("User-Agent"), settings.userAgent) << request.target;
      EXPECT_EQ(request.Header("X-Probe"), "one two") << request.target;
      // The given Accept replaces the fixed one; a header with a line break is never sent.
      EXPECT_EQ(request.Header("Accept"), "text/css") << request.target;
      // Counting header names without case shows that the fixed Accept is not sent alongside the
      // given one.
      EXPECT_EQ(std::count_if(
                    request.headers.begin(), request.headers.end(),
                    [](const auto& header) { return EqualsIgnoreCase(header.first, "Accept"); }),
                1);
      EXPECT_FALSE(request.HasHeader("X-Evil"));
      EXPECT_FALSE(request.HasHeader("X-Injected"));
      EXPECT_EQ(request.Header("Pragma"), "no-cache");
    }
  }
}

// The cookie file of the settings and the login window's cookies go with every request, from
// every worker.
TEST(FetchSettingsTest, CookiesGoWithEveryRequest) {
  TestServer server;
  server.Serve("/a.css", "a");
  server.Serve("/b.gif", "b");
  testing::TempDir dir;
  const auto cookieFile = dir.path() / "cookies.txt";
  // A single cookie line with no header comment is enough for the file to be read.
  testing::WriteFileBytes(cookieFile, "127.0.0.1\tFALSE\t/\tFALSE\t0\tfromfile\t1\n");
  Cookie login;
  login.name = "login";
  login.value = "2";
  login.domain = "127.0.0.1";
  for (const int jobs : kJobCounts) {
    server.ClearRequests();
    FetchSettings settings = Settings(jobs);
    settings.cookieFile = cookieFile.string();
    std::stop_source stop;
    // The third argument passes the login window's cookies; with four jobs, each worker must send
    // them along with the file's.
    const auto fetcher = MakeFetcher(settings, stop.get_token(), {login});

    FetchAll(*fetcher, {server.Url("/a.css"), server.Url("/b.gif")});

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
      const std::string cookies = request.Header("Cookie");
      EXPECT_NE(cookies.find("fromfile=1"), std::string::npos) << jobs << ": " << cookies;
      EXPECT_NE(cookies.find("login=2"), std::string::npos) << jobs << ": " << cookies;
    }
  }
}

// A file whose first `failures` answers have `status`, then 200.
struct TriesCase {
  const char* name;
  int status;
  int failures;
  // Zero leaves settings.tries at its default value.
  int tries;  // 0: the default
  bool ok;
  // Number of requests the server should see for one Fetch.
  size_t requests;
};
// Shown by its name in test listings.
void PrintTo(const TriesCase& c, std::ostream* os) { *os << c.name; }

// One 503 with the default tries succeeds on the second request; one 503 with a single try is
// final; a 500 on every answer uses all three tries; 404 and 403 are never tried again, even when
// the next answer would be 200.
const TriesCase kTriesCases[] = {
    {"Once503WithTheDefaultTries", 503, 1, 0, true, 2},
    {"Once503WithOneTry", 503, 1, 1, false, 1},
    {"Always500WithThreeTries", 500, 99, 3, false, 3},
    {"NotFoundIsNeverTriedAgain", 404, 99, 3, false, 1},
    {"ForbiddenIsNeverTriedAgain", 403, 1, 3, false, 1},
};

class FetchSettingsTries : public ::testing::TestWithParam<TriesCase> {};

TEST_P(FetchSettingsTries, TriesAfterA5xxOnly) {
  const TriesCase& c = GetParam();
  for (const int jobs : kJobCounts) {
    // A fresh server for each job count starts the handler's request times empty.
    TestServer server;
    std::mutex mutex;
    std::vector<Clock::time_point> times;
    server.Handle("/f.gif", [&](const testing::RecordedRequest&) {
      std::lock_guard<std::mutex> lock(mutex);
      times.push_back(Clock::now());
      // After the push, times.size() is the request's 1-based number, so requests 1 to failures
      // get the failing status and later ones get 200.
      if (static_cast<int>(times.size()) <= c.failures) {
        return Response{c.status, {{"Content-Type", "text/html"}}, "error page"};
      }
      return Response{200, {{"Content-Type", "image/gif"}}, "GIF89a"};
    });
    FetchSettings settings = Settings(jobs);
    if (c.tries > 0) settings.tries = c.tries;
    // 200 ms must separate each pair of consecutive requests, which the loop below checks.
    settings.retryDelay = std::chrono::milliseconds(200);
    std::stop_source stop;
    const auto fetcher = MakeFetcher(settings, stop.get_token());

    const FetchResult result = fetcher->Fetch(server.Url("/f.gif"));

    EXPECT_EQ(result.has_value(), c.ok) << jobs;
    // A failure is named after the status of the last answer, for example "HTTP 503".
    EXPECT_EQ(Why(result), c.ok ? "" : "HTTP " + std::to_string(c.status)) << jobs;
    if (c.ok) {
      EXPECT_EQ(*result, "GIF89a") << jobs;
    }
    // Taking the lock keeps this read of times from racing with a handler thread that is still
    // running.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(times.size(), c.requests) << jobs;
    for (size_t i = 1; i < times.size(); ++i)
      EXPECT_GE(times[i] - times[i - 1], settings.retryDelay);
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, FetchSettingsTries, ::testing::ValuesIn(kTriesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A connection that breaks off is tried again; with one try its failure is final.
TEST(FetchSettingsTest, ABrokenConnectionIsTriedAgain) {
  for (const int tries : {1, 2}) {
    std::atomic<int> connections{0};
    RawServer server([&](RawConnection& connection) {
      connection.ReadRequestHead();
      // The first connection reads the request head and is reset without any answer; every later
      // one gets a complete two-byte response.
      if (++connections == 1) {
        connection.Reset();
        return;
      }
      connection.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
      connection.Close();
    });
    FetchSettings settings = Settings(1);
    settings.tries = tries;
    settings.retryDelay = std::chrono::milliseconds(50);
    std::stop_source stop;
    const auto fetcher = MakeFetcher(settings, stop.get_token());

    const FetchResult result = fetcher->Fetch(server.Url("/x.css"));

    if (tries == 1) {
      // rfind with position 0 tests for a prefix: the reason must begin with the broken-connection
      // prefix.
      EXPECT_EQ(Why(result).rfind("连接中断：", 0), 0u) << Why(result);
    } else {
      EXPECT_TRUE(result.has_value()) << Why(result);
      EXPECT_EQ(result.value_or(""), "ok");
    }
    // One try means a single connection; two tries means the reset is followed by one successful
    // connection.
    EXPECT_EQ(server.ConnectionCount(), tries);
  }
}

// The headers arrive, the body never does: the file is given up after the timeout, not after the
// server's minute, and tried again when tries allow.
TEST(FetchSettingsTest, AServerThatStallsAfterItsHeadersIsGivenUp) {
  for (const int tries : {1, 2}) {
    RawServer server([](RawConnection& connection) {
      connection.ReadRequestHead();
      // The head promises 100 bytes, then no body byte is sent for 60 seconds.
      connection.Send("HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 100\r\n\r\n");
      connection.Wait(std::chrono::seconds(60));
    });
    FetchSettings settings = Settings(1);
    settings.timeout = std::chrono::seconds(2);
    settings.tries = tries;
    settings.retryDelay = std::chrono::milliseconds(100);
    std::stop_source stop;
    const auto fetcher = MakeFetcher(settings, stop.get_token());

    const auto start = Clock::now();
    const FetchResult result = fetcher->Fetch(server.Url("/stall.gif"));
    const auto took = Clock::now() - start;

    EXPECT_EQ(Why(result), "超时");
    EXPECT_EQ(result.value_or(""), "");
    EXPECT_EQ(server.ConnectionCount(), tries);
    // Each try waits out the 2-second timeout, so the total is at least tries times 2 s, and
    // staying under tries times 10 s shows the server's minute was never waited out.
    EXPECT_GE(took, tries * settings.timeout);
    EXPECT_LT(took, tries * std::chrono::seconds(10));
  }
}

// A timeout of zero or less turns the limit off instead of refusing to make the fetcher.
TEST(FetchSettingsTest, ATimeoutOfZeroOrLessIsNoLimit) {
  TestServer server;
  server.Serve("/a.gif", "A");
  // Both zero and a negative count are checked; neither throws, and the fetch still succeeds.
  for (const int seconds : {0, -5}) {
    FetchSettings settings = Settings(1);
    settings.timeout = std::chrono::seconds(seconds);
    std::stop_source stop;
    std::unique_ptr<Fetcher> fetcher;
    ASSERT_NO_THROW(fetcher = MakeFetcher(settings, stop.get_token()));
    EXPECT_EQ(fetcher->Fetch(server.Url("/a.gif")).value_or(""), "A") << seconds;
  }
}

// The proxy variables of this process for the life of the object; they are put back after.
class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(const std::string& httpProxy) {
    // Each of the six variables is saved, or recorded as absent, and then unset, so only the proxy
    // named here can be seen; an empty httpProxy leaves all six unset.
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value == nullptr ? std::nullopt : std::optional<std::string>(value));
      ::unsetenv(name);
    }
    if (!httpProxy.empty()) ::setenv("http_proxy", httpProxy.c_str(), 1);
  }
  ~ProxyEnvironment() {
    // saved_ was filled in kNames order, so index i restores kNames[i]; a variable that was absent
    // before is unset again.
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i])
        ::setenv(kNames[i], saved_[i]->c_str(), 1);
      else
        ::unsetenv(kNames[i]);
    }
  }

 private:
  // Both spellings are cleared for all_proxy and no_proxy, since either may be read.
  static constexpr const char* kNames[] = {"http_proxy", "https_proxy", "all_proxy",
                                           "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  std::vector<std::optional<std::string>> saved_;
};

struct ProxyCase {
  const char* name;
  bool httpProxySet;  // http_proxy names the proxy
  ProxyMode mode;
  bool proxyGiven;      // settings.proxy names the proxy (ProxyMode::Given)
  const char* noProxy;  // settings.noProxy
  // Also decides the expected request lines: the full address of each file, or none at all.
  bool throughProxy;    // every request goes through the proxy (else none does)
};
// Shown by its name in test listings.
void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

// Environment mode follows http_proxy, None ignores it, Given uses settings.proxy, a noProxy entry
// for the host sends it direct, and Given with no proxy named goes direct even when http_proxy is
// set.
const ProxyCase kProxyCases[] = {
    {"EnvironmentWithHttpProxy", true, ProxyMode::Environment, false, "", true},
    {"EnvironmentWithout", false, ProxyMode::Environment, false, "", false},
    {"NoneDespiteHttpProxy", true, ProxyMode::None, false, "", false},
    {"Given", false, ProxyMode::Given, true, "", true},
    {"GivenWithTheHostExempt", false, ProxyMode::Given, true, "127.0.0.1", false},
    {"GivenNoneDespiteHttpProxy", true, ProxyMode::Given, false, "", false},
};

class FetchSettingsProxy : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(FetchSettingsProxy, RequestsGoWhereTheSettingsSay) {
  const ProxyCase& c = GetParam();
  TestServer server;
  server.Serve("/a.gif", "A");
  server.Serve("/b.css", "B");
  const std::vector<std::string> site = {server.Url("/a.gif"), server.Url("/b.css")};
  for (const int jobs : kJobCounts) {
    server.ClearRequests();
    ForwardProxy proxy;
    // Built inside the loop after the proxy, the environment is destroyed first at the end of each
    // round, so the variables are back before the next job count sets them again.
    const ProxyEnvironment environment(c.httpProxySet ? proxy.Url() : "");
    FetchSettings settings = Settings(jobs);
    settings.proxyMode = c.mode;
    if (c.proxyGiven) settings.proxy = proxy.Url();
    settings.noProxy = c.noProxy;
    std::stop_source stop;
    const auto fetcher = MakeFetcher(settings, stop.get_token());

    const auto results = FetchAll(*fetcher, site);

    EXPECT_EQ(results[0].value_or(""), "A") << jobs << Why(results[0]);
    EXPECT_EQ(results[1].value_or(""), "B") << jobs << Why(results[1]);
    // The server gets both requests in every case, either directly or forwarded by the proxy.
    EXPECT_EQ(server.Requests().size(), site.size());
    std::vector<std::string> expected;
    if (c.throughProxy) {
      // Through the proxy, a request line carries the full address and HTTP/1.0.
      for (const auto& address : site) expected.push_back("GET " + address + " HTTP/1.0");
    }
    auto lines = proxy.RequestLines();
    // With four jobs the requests can reach the proxy in any order; /a.gif sorts before /b.css,
    // which matches the order of expected.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, expected) << jobs;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FetchSettingsProxy, ::testing::ValuesIn(kProxyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The run's stop request ends a transfer that would otherwise run for a minute, at once, and
// every later fetch fails without a request.
TEST(FetchSettingsTest, TheStopRequestEndsARunningTransfer) {
  for (const int jobs : kJobCounts) {
    std::atomic<bool> bodyStarted{false};
    RawServer server([&](RawConnection& connection) {
      connection.ReadRequestHead();
      // The head promises 100000 bytes but only one is sent before the connection passes to Drip,
      // so the transfer cannot finish before the stop.
      connection.Send("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\nx");
      bodyStarted = true;
      testing::Drip(connection);
    });
    std::stop_source stop;
    const auto fetcher = MakeFetcher(Settings(jobs), stop.get_token());
    Clock::time_point stoppedAt;
    // The stop comes 200 ms after the body has begun, so it lands in the middle of a running
    // transfer.
    std::thread stopper([&] {
      while (!bodyStarted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      stoppedAt = Clock::now();
      stop.request_stop();
    });

    const FetchResult result = fetcher->Fetch(server.Url("/drip.bin"));
    // Measured from the stop request and not from the start, this is how long the transfer took to
    // end.
    const auto took = Clock::now() - stoppedAt;
    stopper.join();

    EXPECT_EQ(Why(result), "已取消") << jobs;
    EXPECT_EQ(result.value_or(""), "");
    EXPECT_LT(took, std::chrono::seconds(1)) << jobs;
    EXPECT_EQ(Why(fetcher->Fetch(server.Url("/later.gif"))), "已取消");
    // A single connection in all shows that the later fetch failed without connecting.
    EXPECT_EQ(server.ConnectionCount(), 1) << jobs;
  }
}

// A stop while the fetcher waits to try a file again ends the wait at once.
TEST(FetchSettingsTest, TheStopRequestEndsTheWaitBeforeAnotherTry) {
  TestServer server;
  // Every answer is 503 and the wait before another try is a minute, so the fetch can only end
  // quickly if the stop cuts the wait short.
  server.Serve("/busy.gif", Response{503, {}, "busy"});
  FetchSettings settings = Settings(1);
  settings.retryDelay = std::chrono::seconds(60);
  std::stop_source stop;
  const auto fetcher = MakeFetcher(settings, stop.get_token());
  std::thread stopper([&] {
    while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.request_stop();
  });

  const auto start = Clock::now();
  const FetchResult result = fetcher->Fetch(server.Url("/busy.gif"));
  stopper.join();

  EXPECT_EQ(Why(result), "已取消");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  // One request only: the wait ended without another try being made.
  EXPECT_EQ(server.Requests().size(), 1u);
}

// A stop that came before the fetcher was made holds for it too.
TEST(FetchSettingsTest, AnEarlierStopRequestHoldsForANewFetcher) {
  TestServer server;
  server.Serve("/a.gif", "A");
  for (const int jobs : kJobCounts) {
    std::stop_source stop;
    // The stop is requested before MakeFetcher, so neither Prefetch nor Fetch may reach the
    // server; the check after the loop covers both job counts.
    stop.request_stop();
    const auto fetcher = MakeFetcher(Settings(jobs), stop.get_token());
    fetcher->Prefetch({server.Url("/a.gif")});
    EXPECT_EQ(Why(fetcher->Fetch(server.Url("/a.gif"))), "已取消") << jobs;
  }
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace zandrel
