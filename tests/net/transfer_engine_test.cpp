// TransferEngine: the same results as one at a time, each address fetched once, limits, cookies
// shared by every transfer, stopping.
#include "net/transfer_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <stop_token>
#include <string>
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

TransferOptions Jobs(int jobs) {
  TransferOptions options;
  options.jobs = jobs;
  return options;
}

TEST(TransferEngineTest, PrefetchedInOrderGivesTheSameBytesAsOneAtATime) {
  TestServer server;
  const auto addresses = ServeSite(server, 40);
  std::vector<FetchResult> expected;
  {
    TransferEngine sequential;
    for (const auto& address : addresses) expected.push_back(sequential.Fetch(address));
  }

  TransferEngine fetcher(Jobs(8));
  fetcher.Prefetch(addresses);
  for (size_t i = 0; i < addresses.size(); ++i) {
    const FetchResult result = fetcher.Fetch(addresses[i]);
    EXPECT_EQ(result.has_value(), expected[i].has_value()) << addresses[i];
    EXPECT_EQ(Why(result), Why(expected[i])) << addresses[i];
    EXPECT_TRUE(result.value_or("") == expected[i].value_or(""))
        << addresses[i] << ": " << result.value_or("").size() << " bytes, expected "
        << expected[i].value_or("").size();
  }
  EXPECT_EQ(Why(expected[7]), "HTTP 404");
}

TEST(TransferEngineTest, NoAddressIsFetchedTwice) {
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

  TransferEngine fetcher(Jobs(4));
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

TEST(TransferEngineTest, FetchWithoutPrefetchFetchesNow) {
  TestServer server;
  server.Serve("/a.css", "A");
  TransferEngine fetcher;

  const FetchResult result = fetcher.Fetch(server.Url("/a.css"));

  EXPECT_TRUE(result.has_value()) << Why(result);
  EXPECT_EQ(result.value_or(""), "A");
  EXPECT_EQ(server.CountOf("/a.css"), 1u);
  // Nothing is kept once taken: asking again is a new request.
  EXPECT_EQ(fetcher.Fetch(server.Url("/a.css")).value_or(""), "A");
  EXPECT_EQ(server.CountOf("/a.css"), 2u);
}

TEST(TransferEngineTest, FetchOfAnAddressFarBackInTheQueueGoesFirst) {
  TestServer server;
  server.SetDelay(std::chrono::milliseconds(100));
  const auto site = ServeSite(server, 30);
  server.ClearRequests();
  TransferEngine fetcher(Jobs(2));

  fetcher.Prefetch(site);
  const FetchResult last = fetcher.Fetch(site.back());

  EXPECT_TRUE(last.has_value()) << Why(last);
  // Started ahead of the queue: the two transfers already running, then this one.
  EXPECT_LE(server.Requests().size(), 4u);
}

TEST(TransferEngineTest, PerHostLimitIsKept) {
  RawServer server([](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Wait(std::chrono::milliseconds(150));
    // Without Content-Length: the client is done only when the server has closed (and stopped
    // counting) the connection.
    connection.Send("HTTP/1.0 200 OK\r\n\r\nok");
  });
  std::vector<std::string> addresses;
  for (int i = 0; i < 30; ++i) addresses.push_back(server.Url("/f" + std::to_string(i)));
  TransferOptions options = Jobs(12);
  options.maxPerHost = 6;
  TransferEngine fetcher(options);

  fetcher.Prefetch(addresses);
  for (const auto& address : addresses) EXPECT_EQ(fetcher.Fetch(address).value_or(""), "ok");

  EXPECT_EQ(server.ConnectionCount(), 30);
  EXPECT_LE(server.MaxConcurrentConnections(), 6);
  EXPECT_GE(server.MaxConcurrentConnections(), 2);
}

TEST(TransferEngineTest, JobsLimitIsKept) {
  TestServer server;
  server.SetDelay(std::chrono::milliseconds(100));
  const auto site = ServeSite(server, 20);
  TransferEngine fetcher(Jobs(3));

  fetcher.Prefetch(site);
  for (const auto& address : site) fetcher.Fetch(address);

  EXPECT_LE(server.MaxConcurrentRequests(), 3);
  EXPECT_GE(server.MaxConcurrentRequests(), 2);
}

// One job: one transfer at a time, each when it is asked for; nothing is fetched ahead.
TEST(TransferEngineTest, OneJobFetchesWhatIsAskedForOneAtATime) {
  TestServer server;
  server.SetDelay(std::chrono::milliseconds(20));
  const auto site = ServeSite(server, 5);
  server.ClearRequests();
  TransferEngine fetcher(Jobs(1));

  EXPECT_FALSE(fetcher.FetchesAhead());
  fetcher.Prefetch(site);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(server.Requests().empty());
  for (size_t i = 0; i < site.size(); ++i)
    EXPECT_EQ(fetcher.Fetch(site[i]).has_value(), i != 7) << i;
  EXPECT_EQ(server.Requests().size(), site.size());
  EXPECT_EQ(server.MaxConcurrentRequests(), 1);
}

// Addresses announced first go ahead of those queued already, in their own order.
TEST(TransferEngineTest, PrefetchFirstGoesAheadOfTheQueue) {
  TestServer server;
  server.SetDelay(std::chrono::milliseconds(50));
  const auto site = ServeSite(server, 7);
  server.ClearRequests();
  TransferEngine fetcher(Jobs(2));

  fetcher.Prefetch({site[0], site[1], site[2], site[3], site[4]});
  fetcher.PrefetchFirst({site[5], site[6], site[2]});  // site[2] is queued already: it stays
  for (size_t i : {5, 6, 0, 1, 2, 3, 4}) fetcher.Fetch(site[i]);
  std::map<std::string, size_t> position;
  const auto requests = server.Requests();
  for (size_t k = 0; k < requests.size(); ++k) position[server.Url(requests[k].path)] = k;
  ASSERT_EQ(position.size(), 7u);
  // The two transfers may have started site[0] and site[1] before the others were announced.
  for (size_t first : {5, 6}) {
    for (size_t later : {2, 3, 4}) EXPECT_LT(position[site[first]], position[site[later]]);
  }
  // Two at a time: site[2] starts with site[3] at the latest, before site[4].
  EXPECT_LT(position[site[2]], position[site[4]]);
}

TEST(TransferEngineTest, TakenResultsAreFreed) {
  TestServer server;
  const auto site = ServeSite(server, 10);
  server.ClearRequests();
  TransferEngine fetcher(Jobs(4));

  fetcher.Prefetch(site);
  std::vector<std::string> bodies;
  for (const auto& address : site) bodies.push_back(fetcher.Fetch(address).value_or(""));

  EXPECT_EQ(fetcher.HeldBytes(), 0u);
  // Without the bytes a second request of the same address fetches it again, same bytes.
  EXPECT_EQ(fetcher.Fetch(site[0]).value_or(""), bodies[0]);
  EXPECT_EQ(server.CountOf("/files/f0.bin"), 2u);
}

TEST(TransferEngineTest, HoldsBackWhenTooMuchIsWaiting) {
  TestServer server;
  const auto site = ServeSite(server, 10);
  server.ClearRequests();
  TransferOptions options = Jobs(4);
  options.maxAheadBytes = 1;  // one finished result stops further prefetching
  TransferEngine fetcher(options);

  fetcher.Prefetch(site);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(server.Requests().size(), 4u);  // only what started before the first one finished

  for (const auto& address : site) fetcher.Fetch(address);
  EXPECT_EQ(server.Requests().size(), site.size());
}

TEST(TransferEngineTest, DestructorCancelsQueuedAndRunningWork) {
  RawServer server([](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Wait(std::chrono::seconds(60));  // never answers
  });
  std::vector<std::string> addresses;
  for (int i = 0; i < 20; ++i) addresses.push_back(server.Url("/f" + std::to_string(i)));
  auto fetcher = std::make_unique<TransferEngine>(Jobs(3));
  fetcher->Prefetch(addresses);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  fetcher.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  // Waiting for the transfers would take the 30 s of the low-speed limit.
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_LE(server.ConnectionCount(), 3);
}

// A stop removes every transfer at once, ends the Fetch waiting, and every later Fetch fails
// without a request.
TEST(TransferEngineTest, StopEndsWaitingAndLaterFetches) {
  RawServer server([](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Wait(std::chrono::seconds(60));  // never answers
  });
  std::vector<std::string> addresses;
  for (int i = 0; i < 10; ++i) addresses.push_back(server.Url("/f" + std::to_string(i)));
  std::stop_source stop;
  TransferEngine fetcher(Jobs(2), stop.get_token());
  fetcher.Prefetch(addresses);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.request_stop();
  });

  const auto start = std::chrono::steady_clock::now();
  const FetchResult waited = fetcher.Fetch(addresses[5]);
  const auto took = std::chrono::steady_clock::now() - start;
  stopper.join();

  EXPECT_EQ(Why(waited), "已取消");
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(Why(fetcher.Fetch(addresses[9])), "已取消");
  EXPECT_EQ(Why(fetcher.Fetch(server.Url("/new"))), "已取消");
  EXPECT_LE(server.ConnectionCount(), 3);
}

TEST(TransferEngineTest, FailuresAreResultsToo) {
  TransferEngine fetcher(Jobs(4));
  const std::string unreachable =
      "http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/x.css";
  fetcher.Prefetch({unreachable, "", "ftp://127.0.0.1/y"});

  const FetchResult failed = fetcher.Fetch(unreachable);
  EXPECT_FALSE(failed.has_value());
  EXPECT_EQ(Why(failed).rfind("连接失败：", 0), 0u) << Why(failed);
  EXPECT_EQ(Why(fetcher.Fetch("")), "地址无效");
  EXPECT_EQ(Why(fetcher.Fetch("ftp://127.0.0.1/y")), "地址无效");
}

TEST(TransferEngineTest, AddedCookiesGoWithEveryRequest) {
  TestServer server;
  const auto site = ServeSite(server, 8);
  server.ClearRequests();
  TransferEngine fetcher(Jobs(4));
  Cookie cookie;
  cookie.name = "login";
  cookie.value = "yes";
  cookie.domain = "127.0.0.1";
  EXPECT_TRUE(fetcher.AddCookie(cookie).has_value());

  fetcher.Prefetch(site);
  for (const auto& address : site) fetcher.Fetch(address);

  for (const auto& request : server.Requests()) EXPECT_EQ(request.Header("Cookie"), "login=yes");
}

// A cookie the page's server sets goes with every later request of the run, fetched ahead or
// not, whatever the number of jobs.
TEST(TransferEngineTest, ACookieTheServerSetsReachesEveryLaterRequest) {
  for (const int jobs : {1, 8}) {
    TestServer server;
    server.Serve("/page.html",
                 testing::Response{200, {{"Set-Cookie", "sid=s1; Path=/"}}, "<html></html>"});
    const auto site = ServeSite(server, 24);
    server.ClearRequests();
    TransferEngine fetcher(Jobs(jobs));

    ASSERT_TRUE(fetcher.Fetch(server.Url("/page.html")).has_value());
    fetcher.Prefetch(site);
    for (const auto& address : site) fetcher.Fetch(address);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), site.size() + 1) << jobs;
    for (size_t k = 1; k < requests.size(); ++k)
      EXPECT_EQ(requests[k].Header("Cookie"), "sid=s1") << jobs << " " << requests[k].target;
  }
}

TEST(TransferEngineTest, OneFileNamedThreeWaysIsFetchedOnce) {
  TestServer server;
  server.Serve("/img/a.svg", "A");
  TransferEngine fetcher(Jobs(4));
  fetcher.Prefetch(
      {server.Url("/css/../img/a.svg"), server.Url("/img/a.svg"), server.Url("/img/a.svg#x")});
  EXPECT_EQ(fetcher.Fetch(server.Url("/img/./a.svg")).value_or(""), "A");
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(fetcher.HeldBytes(), 0u);
}

TEST(TransferEngineTest, PrefetchedAddressesAreFetchedAheadAndHeld) {
  TestServer server;
  const auto site = ServeSite(server, 4);
  server.ClearRequests();
  TransferEngine fetcher(Jobs(4));
  fetcher.Prefetch(site);
  for (int waited = 0; server.Requests().size() < site.size() && waited < 500; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(server.Requests().size(), site.size());
  for (const auto& address : site) EXPECT_TRUE(fetcher.Fetch(address).has_value()) << address;
  EXPECT_EQ(server.Requests().size(), site.size());
  EXPECT_EQ(fetcher.HeldBytes(), 0u);
}

// A body that cannot be kept is the failure of its address; the other transfers go on.
TEST(TransferEngineTest, AllocationFailureOfABodyIsTheFailureOfThatAddress) {
  TestServer server;
  server.Serve("/big.bin", std::string(20000, 'b'));
  const auto site = ServeSite(server, 6);  // bodies of at most 5100 bytes
  TransferOptions options = Jobs(3);
  options.beforeBodyGrows = [](std::uint64_t bytes) {
    if (bytes > 10000) throw std::bad_alloc();
  };
  TransferEngine fetcher(options);
  std::vector<std::string> addresses = site;
  addresses.insert(addresses.begin() + 2, server.Url("/big.bin"));
  fetcher.Prefetch(addresses);
  EXPECT_EQ(Why(fetcher.Fetch(server.Url("/big.bin"))), "内存不足");
  for (const auto& address : site) EXPECT_TRUE(fetcher.Fetch(address).has_value()) << address;
}

}  // namespace
}  // namespace zandrel
