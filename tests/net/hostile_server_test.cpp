// TransferEngine against servers that misbehave. Every case must end in ok == false with a reason,
// bounded only by the fetcher's own (test-shortened) timeouts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "net/transfer_engine.h"
#include "support/fetch_text.h"
#include "support/http_server.h"
#include "support/raw_server.h"

namespace zandrel {
namespace {

using testing::RawConnection;
using testing::RawServer;
using testing::Why;

constexpr std::uint64_t kTestCap = 1000;

TransferOptions ShortOptions() {
  TransferOptions options;
  options.connectTimeout = std::chrono::milliseconds(1000);
  options.timeout = std::chrono::seconds(1);
  options.tries = 1;  // each case shows the failure of one attempt
  options.maxBodyBytes = kTestCap;
  return options;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Head(std::string_view extra = "") {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n" + std::string(extra) + "\r\n";
}

// A server that misbehaves in one way, and the reason the fetch must fail with.
struct HostileCase {
  const char* name;
  std::function<void(RawConnection&)> serve;
  std::string reason;  // the reason, or its start when `prefixOnly`
  bool prefixOnly = false;
  long lowSpeedLimit = 1;  // bytes/s below which the transfer is aborted
};
// Shown by its name in test listings.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// libcurl measures the speed over the last few seconds, so bytes that arrived before a stall
// delay the abort: with the real limit (1 byte/s) a stall after one byte ends after about
// 3 s here (after about 35 s with the 30 s of the program).
const HostileCase kHostileCases[] = {
    {"StallInTheMiddleOfTheBody",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Send(Head("Content-Length: 500\r\n") + "x");
       c.Wait(std::chrono::seconds(60));
     },
     "超时"},
    // 100 bytes, then nothing: below 1000 bytes/s at once.
    {"StallWithoutContentLength",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Send(Head() + std::string(100, 'x'));
       c.Wait(std::chrono::seconds(60));
     },
     "超时", false, 1000},
    {"NeverAnswering",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Wait(std::chrono::seconds(60));
     },
     "超时"},
    {"ResetInTheMiddleOfTheBody",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Send(Head("Content-Length: 500\r\n") + std::string(100, 'x'));
       c.Wait(std::chrono::milliseconds(100));
       c.Reset();
     },
     "连接中断：", true},
    {"ResetBeforeAnswering",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Reset();
     },
     "连接中断：", true},
    {"CloseWithoutAnswer",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Close();
     },
     "连接中断：", true},
    {"BodyShorterThanContentLength",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Send(Head("Content-Length: 100\r\n") + "only ten..");
       c.Close();
     },
     "连接中断：", true},
    {"UnfinishedChunkedBody",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Send(Head("Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n");
       c.Close();
     },
     "", true},
    {"GarbageInsteadOfHttp",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Send("SSH-2.0-OpenSSH_9.2\r\nwhatever\r\n\r\n");
       c.Close();
     },
     "服务器应答无效：", true},
    {"BodyOverTheCapWithContentLength",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Send(Head("Content-Length: 5000\r\n") + std::string(5000, 'x'));
     },
     "文件超过大小上限"},
    // An endless body: the fetcher must stop it at the cap, not wait for the end.
    {"BodyOverTheCapWithoutContentLength",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Send(Head());
       const std::string block(512, 'x');
       while (c.Send(block)) {
       }
     },
     "文件超过大小上限"},
    {"ChunkedBodyOverTheCap",
     [](RawConnection& c) {
       c.ReadRequestHead();
       c.Send(Head("Transfer-Encoding: chunked\r\n"));
       const std::string chunk = "200\r\n" + std::string(512, 'x') + "\r\n";
       while (c.Send(chunk)) {
       }
     },
     "文件超过大小上限"},
};

class HostileServerCase : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileServerCase, FailsWithItsReasonAndNoBody) {
  const HostileCase& hostile = GetParam();
  RawServer server(hostile.serve);
  TransferOptions options = ShortOptions();
  options.lowSpeedLimit = hostile.lowSpeedLimit;
  TransferEngine fetcher(options);

  const FetchResult result = fetcher.Fetch(server.Url("/hostile.css"));

  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(result.value_or(""), "");
  EXPECT_FALSE(Why(result).empty());
  if (hostile.prefixOnly) {
    EXPECT_TRUE(StartsWith(Why(result), hostile.reason)) << Why(result);
  } else {
    EXPECT_EQ(Why(result), hostile.reason);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileServerCase, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileServerTest, SlowAnswerWithinTheLimitsSucceeds) {
  RawServer server([](RawConnection& connection) {
    connection.Wait(std::chrono::milliseconds(300));  // connected, but nothing read yet
    connection.ReadRequestHead();
    connection.Wait(std::chrono::milliseconds(300));
    connection.Send(Head("Content-Length: 4\r\n") + "slow");
  });
  TransferOptions options = ShortOptions();
  options.timeout = std::chrono::seconds(5);
  TransferEngine fetcher(options);

  const FetchResult result = fetcher.Fetch(server.Url("/slow.js"));

  EXPECT_TRUE(result.has_value()) << Why(result);
  EXPECT_EQ(result.value_or(""), "slow");
}

TEST(HostileServerTest, PlainHttpOnAnHttpsAddressIsATlsFailure) {
  RawServer server([](RawConnection& connection) {
    connection.Wait(std::chrono::milliseconds(50));
    connection.Send("HTTP/1.0 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    connection.Close();
  });
  TransferEngine fetcher(ShortOptions());

  const FetchResult result =
      fetcher.Fetch("https://127.0.0.1:" + std::to_string(server.port()) + "/x.css");

  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(StartsWith(Why(result), "TLS 失败：")) << Why(result);
}

TEST(HostileServerTest, RedirectLoopFails) {
  testing::TestServer server;
  server.Redirect("/a", "/b");
  server.Redirect("/b", "/a");
  TransferEngine fetcher(ShortOptions());

  const FetchResult result = fetcher.Fetch(server.Url("/a"));

  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(Why(result), "重定向次数过多");
  EXPECT_EQ(server.Requests().size(), 11u);  // the first request and 10 redirects followed
}

TEST(HostileServerTest, BodyExactlyAtTheCapIsAccepted) {
  RawServer server([](RawConnection& connection) {
    connection.ReadRequestHead();
    connection.Send(Head() + std::string(kTestCap, 'y'));
    connection.Close();
  });
  TransferEngine fetcher(ShortOptions());

  const FetchResult result = fetcher.Fetch(server.Url("/full.gif"));

  EXPECT_TRUE(result.has_value()) << Why(result);
  EXPECT_EQ(result.value_or("").size(), kTestCap);
}

// A stop ends a transfer at once, whether the server has gone silent or still drips bytes
// slowly enough to keep it alive for ever (only the stop can end either here).
TEST(HostileServerTest, StopEndsAStalledOrDrippingTransferAtOnce) {
  for (const bool drip : {false, true}) {
    std::atomic<bool> bodyStarted{false};
    RawServer server([&](RawConnection& connection) {
      connection.ReadRequestHead();
      connection.Send(Head("Content-Length: 500\r\n") + "partial");
      bodyStarted = true;
      while (connection.Wait(std::chrono::milliseconds(500)))
        if (drip && !connection.Send("x")) return;
    });
    TransferOptions options = ShortOptions();
    options.timeout = std::chrono::seconds(60);
    std::stop_source stop;
    TransferEngine fetcher(options, stop.get_token());
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&] {
      while (!bodyStarted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      cancelledAt = std::chrono::steady_clock::now();
      stop.request_stop();
    });

    const FetchResult result = fetcher.Fetch(server.Url("/stall.css"));
    const auto took = std::chrono::steady_clock::now() - cancelledAt;
    canceller.join();

    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(Why(result), "已取消");
    EXPECT_TRUE(result.value_or("").empty());
    // Without waking the transfer, it would end only at libcurl's next look (up to a second) or,
    // with the low-speed limit, after a minute.
    EXPECT_LT(took, std::chrono::milliseconds(500)) << (drip ? "dripping" : "silent");
  }
}

// A listening socket whose accept queue is full: further connection attempts get no answer.
class FullBacklog {
 public:
  FullBacklog() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listenFd_, 0);
    for (int i = 0; i < 4; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(fd);
    }
  }
  ~FullBacklog() {
    for (int fd : fillers_) ::close(fd);
    ::close(listenFd_);
  }
  int port() const { return port_; }

 private:
  int listenFd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

TEST(HostileServerTest, ConnectionNeverAcceptedTimesOut) {
  FullBacklog backlog;
  TransferEngine fetcher(ShortOptions());

  const FetchResult result =
      fetcher.Fetch("http://127.0.0.1:" + std::to_string(backlog.port()) + "/x.gif");

  EXPECT_FALSE(result.has_value());
  // Dropped SYNs: the connect timeout; should the system answer the attempt after all, the
  // server never speaks and the low-speed limit ends it.
  EXPECT_TRUE(Why(result) == "连接超时" || Why(result) == "超时") << Why(result);
}

}  // namespace
}  // namespace zandrel
