// ParallelFetcher: the same results as one at a time, each address fetched once, limits.
#include "net/parallel_fetcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/fetch_text.h"
#include "support/http_server.h"
#include "support/raw_server.h"

namespace zandrel {
namespace {

using testing::RawConnection;
using testing::RawServer;
using testing::TestServer;
using testing::Why;

// A site of `count` files with distinct binary bodies (and one 404 among them).
std::vector<std::string> ServeSite(TestServer& server, int count) {
  std::mt19937 random(12345);
  std::vector<std::string> addresses;
  for (int i = 0; i < count; ++i) {
    const std::string path = "/files/f" + std::to_string(i) + ".bin";
    std::string body(100 + random() % 5000, '\0');
    for (char& c : body) c = static_cast<char>(random());
    if (i != 7) server.Serve(path, body, "application/octet-stream");
    addresses.push_back(server.Url(path));
  }
  return addresses;
}

CurlFetcherOptions Jobs(int jobs) {
  CurlFetcherOptions options;
  options.jobs = jobs;
  return options;
}

TEST(ParallelFetcherTest, PrefetchedInOrderGivesTheSameBytesAsOneAtATime) {
  TestServer server;
  const auto addresses = ServeSite(server, 40);
  std::vector<FetchResult> expected;
  {
    CurlFetcher sequential;
    for (const auto& address : addresses) expected.push_back(sequential.Fetch(address));
  }

  ParallelFetcher fetcher(Jobs(8));
  fetcher.Prefetch(addresses);
  for (size_t i = 0; i < addresses.size(); ++i) {
    const FetchResult result = fetcher.Fetch(addresses[i]);
    EXPECT_EQ(result.ok, expected[i].ok) << addresses[i];
    EXPECT_EQ(Why(result), Why(expected[i])) << addresses[i];
    EXPECT_TRUE(result.body == expected[i].body) << addresses[i] << ": " << result.body.size()
                                                 << " bytes, expected " << expected[i].body.size();
  }
  EXPECT_EQ(Why(expected[7]), "HTTP 404");
}

TEST(ParallelFetcherTest, NoAddressIsFetchedTwice) {
  TestServer server;
  server.SetDelay(std::chrono::milliseconds(20));
  const auto site = ServeSite(server, 12);
  server.ClearRequests();
  // The run announces some addresses twice (a file named from two places), and some again after
  // it has taken them; it asks for each once.
  std::vector<std::string> announced = site;
  announced.push_back(site[3]);
  announced.push_back(site[0]);
  announced.push_back(site[7]);

  ParallelFetcher fetcher(Jobs(4));
  fetcher.Prefetch(announced);
  for (const auto& address : site) fetcher.Fetch(address);
  fetcher.Prefetch({site[2], site[5]});
  fetcher.Prefetch({site[9]});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  const auto requests = server.Requests();
  EXPECT_EQ(requests.size(), site.size());
  std::map<std::string, int> counts;
  for (const auto& request : requests) ++counts[request.target];
  for (const auto& [target, count] : counts) EXPECT_EQ(count, 1) << target;
  EXPECT_EQ(fetcher.HeldBytes(), 0u);
}

TEST(ParallelFetcherTest, FetchWithoutPrefetchFetchesNow) {
  TestServer server;
  server.Serve("/a.css", "A");
  ParallelFetcher fetcher;

  const FetchResult result = fetcher.Fetch(server.Url("/a.css"));

  EXPECT_TRUE(result.ok) << Why(result);
  EXPECT_EQ(result.body, "A");
  EXPECT_EQ(server.CountOf("/a.css"), 1u);
  // Nothing is kept once taken: asking again is a new request.
  EXPECT_EQ(fetcher.Fetch(server.Url("/a.css")).body, "A");
  EXPECT_EQ(server.CountOf("/a.css"), 2u);
}

TEST(ParallelFetcherTest, FetchOfAnAddressFarBackInTheQueueGoesFirst) {
  TestServer server;
  server.SetDelay(std::chrono::milliseconds(100));
  const auto site = ServeSite(server, 30);
  server.ClearRequests();
  ParallelFetcher fetcher(Jobs(2));

  fetcher.Prefetch(site);
  const FetchResult last = fetcher.Fetch(site.back());

  EXPECT_TRUE(last.ok) << Why(last);
  // Started ahead of the queue: the two transfers already running, then this one.
  EXPECT_LE(server.Requests().size(), 4u);
}

TEST(ParallelFetcherTest, PerHostLimitIsKept) {
  RawServer server([](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Wait(std::chrono::milliseconds(150));
    // Without Content-Length: the client is done only when the server has closed (and stopped
    // counting) the connection.
    connection.Send("HTTP/1.0 200 OK\r\n\r\nok");
  });
  std::vector<std::string> addresses;
  for (int i = 0; i < 30; ++i) addresses.push_back(server.Url("/f" + std::to_string(i)));
  ParallelFetcherOptions options;
  options.maxPerHost = 6;
  ParallelFetcher fetcher(Jobs(12), options);

  fetcher.Prefetch(addresses);
  for (const auto& address : addresses) EXPECT_EQ(fetcher.Fetch(address).body, "ok");

  EXPECT_EQ(server.ConnectionCount(), 30);
  EXPECT_LE(server.MaxConcurrentConnections(), 6);
  EXPECT_GE(server.MaxConcurrentConnections(), 2);
}

TEST(ParallelFetcherTest, JobsLimitIsKept) {
  TestServer server;
  server.SetDelay(std::chrono::milliseconds(100));
  const auto site = ServeSite(server, 20);
  ParallelFetcher fetcher(Jobs(3));

  fetcher.Prefetch(site);
  for (const auto& address : site) fetcher.Fetch(address);

  EXPECT_LE(server.MaxConcurrentRequests(), 3);
}

// One job is one worker: it fetches ahead, one transfer at a time.
TEST(ParallelFetcherTest, OneJobFetchesAheadOneAtATime) {
  TestServer server;
  server.SetDelay(std::chrono::milliseconds(20));
  const auto site = ServeSite(server, 5);
  server.ClearRequests();
  ParallelFetcher fetcher(Jobs(1));

  fetcher.Prefetch(site);
  for (size_t i = 0; i < site.size(); ++i) EXPECT_EQ(fetcher.Fetch(site[i]).ok, i != 7) << i;
  EXPECT_EQ(server.Requests().size(), site.size());
  EXPECT_EQ(server.MaxConcurrentRequests(), 1);
}

// Addresses announced first go ahead of those queued already, in their own order.
TEST(ParallelFetcherTest, PrefetchFirstGoesAheadOfTheQueue) {
  TestServer server;
  server.SetDelay(std::chrono::milliseconds(20));
  const auto site = ServeSite(server, 7);
  server.ClearRequests();
  ParallelFetcher fetcher(Jobs(1));

  fetcher.Prefetch({site[0], site[1], site[2], site[3], site[4]});
  fetcher.PrefetchFirst({site[5], site[6], site[2]});  // site[2] is queued already: it stays
  // Taken in the order queued: a Fetch puts the address it waits for first.
  for (size_t i : {5, 6, 0, 1, 2, 3, 4}) fetcher.Fetch(site[i]);
  std::vector<std::string> order;
  for (const auto& request : server.Requests()) order.push_back(server.Url(request.path));
  // The one worker may have taken site[0] before the others were announced.
  if (!order.empty() && order.front() == site[0])
    order.erase(order.begin());
  else
    std::erase(order, site[0]);
  EXPECT_EQ(order,
            (std::vector<std::string>{site[5], site[6], site[1], site[2], site[3], site[4]}));
}

TEST(ParallelFetcherTest, TakenResultsAreFreed) {
  TestServer server;
  const auto site = ServeSite(server, 10);
  server.ClearRequests();
  ParallelFetcher fetcher(Jobs(4));

  fetcher.Prefetch(site);
  std::vector<std::string> bodies;
  for (const auto& address : site) bodies.push_back(fetcher.Fetch(address).body);

  EXPECT_EQ(fetcher.HeldBytes(), 0u);
  // Without the bytes a second request of the same address fetches it again, same bytes.
  EXPECT_EQ(fetcher.Fetch(site[0]).body, bodies[0]);
  EXPECT_EQ(server.CountOf("/files/f0.bin"), 2u);
}

TEST(ParallelFetcherTest, HoldsBackWhenTooMuchIsWaiting) {
  TestServer server;
  const auto site = ServeSite(server, 10);
  server.ClearRequests();
  ParallelFetcherOptions options;
  options.maxAheadBytes = 1;  // one finished result stops further prefetching
  ParallelFetcher fetcher(Jobs(4), options);

  fetcher.Prefetch(site);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(server.Requests().size(), 4u);  // only what started before the first one finished

  for (const auto& address : site) fetcher.Fetch(address);
  EXPECT_EQ(server.Requests().size(), site.size());
}

TEST(ParallelFetcherTest, DestructorCancelsQueuedAndRunningWork) {
  RawServer server([](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Wait(std::chrono::seconds(60));  // never answers
  });
  std::vector<std::string> addresses;
  for (int i = 0; i < 20; ++i) addresses.push_back(server.Url("/f" + std::to_string(i)));
  auto fetcher = std::make_unique<ParallelFetcher>(Jobs(3));
  fetcher->Prefetch(addresses);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  fetcher.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  // Waiting for the transfers would take the 30 s of the low-speed limit.
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_LE(server.ConnectionCount(), 3);
}

TEST(ParallelFetcherTest, CancelEndsWaitingAndLaterFetches) {
  RawServer server([](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Wait(std::chrono::seconds(60));  // never answers
  });
  std::vector<std::string> addresses;
  for (int i = 0; i < 10; ++i) addresses.push_back(server.Url("/f" + std::to_string(i)));
  ParallelFetcher fetcher(Jobs(2));
  fetcher.Prefetch(addresses);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fetcher.Cancel();
  });

  const FetchResult waited = fetcher.Fetch(addresses[5]);
  canceller.join();

  EXPECT_EQ(Why(waited), "已取消");
  EXPECT_EQ(Why(fetcher.Fetch(addresses[9])), "已取消");
  EXPECT_EQ(Why(fetcher.Fetch(server.Url("/new"))), "已取消");
  EXPECT_LE(server.ConnectionCount(), 2);
}

TEST(ParallelFetcherTest, FailuresAreResultsToo) {
  ParallelFetcher fetcher(Jobs(4));
  const std::string unreachable =
      "http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/x.css";
  fetcher.Prefetch({unreachable, "", "ftp://127.0.0.1/y"});

  const FetchResult failed = fetcher.Fetch(unreachable);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(Why(failed).rfind("连接失败：", 0), 0u) << Why(failed);
  EXPECT_EQ(Why(fetcher.Fetch("")), "地址无效");
  EXPECT_EQ(Why(fetcher.Fetch("ftp://127.0.0.1/y")), "地址无效");
}

TEST(ParallelFetcherTest, CookiesReachEveryWorker) {
  TestServer server;
  const auto site = ServeSite(server, 8);
  server.ClearRequests();
  ParallelFetcher fetcher(Jobs(4));
  HttpCookie cookie;
  cookie.name = "login";
  cookie.value = "yes";
  cookie.domain = "127.0.0.1";
  EXPECT_TRUE(fetcher.AddCookie(cookie));

  fetcher.Prefetch(site);
  for (const auto& address : site) fetcher.Fetch(address);

  for (const auto& request : server.Requests()) EXPECT_EQ(request.Header("Cookie"), "login=yes");
}

TEST(ParallelFetcherTest, RequestKeysResolveDotSegments) {
  const struct {
    const char* address;
    const char* key;
  } cases[] = {
      {"http://h/css/../img/a.gif", "http://h/img/a.gif"},
      {"http://h/a/./b/../c.css?x=/../y", "http://h/a/c.css?x=/../y"},
      {"http://h/../../a.gif", "http://h/a.gif"},
      {"http://h/a/..", "http://h/"},
      {"http://h/a/.", "http://h/a/"},
      {"http://h/a.b/c..d/.e", "http://h/a.b/c..d/.e"},
      {"http://h", "http://h/"},
      {"http://h/a/../b.svg#c/../d", "http://h/b.svg"},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestKeyOf(c.address), c.key) << c.address;
}

TEST(ParallelFetcherTest, OneFileNamedThreeWaysIsFetchedOnce) {
  TestServer server;
  server.Serve("/img/a.svg", "A");
  ParallelFetcher fetcher(Jobs(4));
  fetcher.Prefetch(
      {server.Url("/css/../img/a.svg"), server.Url("/img/a.svg"), server.Url("/img/a.svg#x")});
  EXPECT_EQ(fetcher.Fetch(server.Url("/img/./a.svg")).body, "A");
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(fetcher.HeldBytes(), 0u);
}

TEST(ParallelFetcherTest, PrefetchedAddressesAreFetchedAheadAndHeld) {
  TestServer server;
  const auto site = ServeSite(server, 4);
  server.ClearRequests();
  ParallelFetcher fetcher(Jobs(4));
  fetcher.Prefetch(site);
  for (int waited = 0; server.Requests().size() < site.size() && waited < 500; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(server.Requests().size(), site.size());
  for (const auto& address : site) EXPECT_TRUE(fetcher.Fetch(address).ok) << address;
  EXPECT_EQ(server.Requests().size(), site.size());
  EXPECT_EQ(fetcher.HeldBytes(), 0u);
}

TEST(ParallelFetcherTest, HostKeys) {
  EXPECT_EQ(HostKeyOf("http://Example.COM/a"), "http://example.com:80");
  EXPECT_EQ(HostKeyOf("https://example.com"), "https://example.com:443");
  EXPECT_EQ(HostKeyOf("http://user:pw@h:8080/x?y"), "http://h:8080");
  EXPECT_EQ(HostKeyOf("http://[::1]:81/"), "http://[::1]:81");
  EXPECT_EQ(HostKeyOf("www.example.com/x"), "http://www.example.com:80");
}

// The system gives fewer threads than asked for: the fetcher works with those it got, and never
// ends the program; without any it refuses to be made (MakeFetcher then fetches one at a time).
TEST(ParallelFetcherTest, ThreadsThatCannotStartLeaveAWorkingFetcher) {
  TestServer server;
  const auto site = ServeSite(server, 10);
  for (const int threadsGiven : {0, 2}) {
    ParallelFetcherOptions options;
    options.rampDelay = std::chrono::milliseconds(0);  // every worker is asked for at once
    std::atomic<int> started{0};
    options.startThread = [&](std::function<void()> work) {
      if (started == threadsGiven) throw std::system_error(EAGAIN, std::generic_category());
      ++started;
      return std::thread(std::move(work));
    };
    if (threadsGiven == 0) {
      EXPECT_THROW(ParallelFetcher(Jobs(6), options), std::system_error);
      continue;
    }
    ParallelFetcher fetcher(Jobs(6), options);

    fetcher.Prefetch(site);
    for (size_t i = 0; i < site.size(); ++i) EXPECT_EQ(fetcher.Fetch(site[i]).ok, i != 7);
    EXPECT_EQ(fetcher.jobs(), threadsGiven);
  }
}

// Workers start as addresses wait for them: a page of two files needs one, a queue of many from
// a slow server starts all that are allowed.
TEST(ParallelFetcherTest, WorkersStartAsWorkComes) {
  TestServer server;
  server.SetDelay(std::chrono::milliseconds(30));
  const auto site = ServeSite(server, 24);
  for (const size_t announced : {size_t{0}, size_t{1}, site.size() - 1}) {
    ParallelFetcherOptions options;
    std::atomic<int> started{0};
    options.startThread = [&](std::function<void()> work) {
      ++started;
      return std::thread(std::move(work));
    };
    ParallelFetcher fetcher(Jobs(6), options);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(fetcher.Fetch(site[0]).ok);
    fetcher.Prefetch(std::vector<std::string>(site.begin() + 1, site.begin() + 1 + announced));
    for (size_t i = 1; i <= announced; ++i) EXPECT_EQ(fetcher.Fetch(site[i]).ok, i != 7);
    EXPECT_EQ(started, announced <= 1 ? 1 : 6) << announced;
  }
}

// A server that answers at once is served by one worker; once a transfer takes rampDelay, the
// other workers start for the work waiting.
TEST(ParallelFetcherTest, MoreWorkersStartOnlyForASlowServer) {
  struct Case {
    std::chrono::milliseconds serverDelay;
    std::chrono::milliseconds rampDelay;
    int workers;  // started in the end
  };
  for (const Case& c : {Case{std::chrono::milliseconds(0), std::chrono::seconds(5), 1},
                        Case{std::chrono::milliseconds(100), std::chrono::milliseconds(20), 4}}) {
    TestServer server;
    server.SetDelay(c.serverDelay);
    const auto site = ServeSite(server, 16);
    ParallelFetcherOptions options;
    options.rampDelay = c.rampDelay;
    std::atomic<int> started{0};
    options.startThread = [&](std::function<void()> work) {
      ++started;
      return std::thread(std::move(work));
    };
    ParallelFetcher fetcher(Jobs(4), options);

    fetcher.Prefetch(site);
    for (size_t i = 0; i < site.size(); ++i) EXPECT_EQ(fetcher.Fetch(site[i]).ok, i != 7) << i;

    EXPECT_EQ(started, c.workers) << c.serverDelay.count();
    EXPECT_EQ(server.MaxConcurrentRequests() > 1, c.workers > 1) << c.serverDelay.count();
  }
}

// A body that cannot be kept is the failure of its address; the workers go on.
TEST(ParallelFetcherTest, AllocationFailureOfABodyIsTheFailureOfThatAddress) {
  TestServer server;
  server.Serve("/big.bin", std::string(20000, 'b'));
  const auto site = ServeSite(server, 6);  // bodies of at most 5100 bytes
  CurlFetcherOptions http = Jobs(3);
  http.beforeBodyGrows = [](std::uint64_t bytes) {
    if (bytes > 10000) throw std::bad_alloc();
  };
  ParallelFetcher fetcher(http);
  std::vector<std::string> addresses = site;
  addresses.insert(addresses.begin() + 2, server.Url("/big.bin"));
  fetcher.Prefetch(addresses);
  EXPECT_EQ(Why(fetcher.Fetch(server.Url("/big.bin"))), "内存不足");
  for (const auto& address : site) EXPECT_TRUE(fetcher.Fetch(address).ok) << address;
}

}  // namespace
}  // namespace zandrel
