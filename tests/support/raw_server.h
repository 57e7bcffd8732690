// A bare TCP server on 127.0.0.1 (plain POSIX sockets) for the answers an HTTP server library will
// not give: stalls in the middle of a body, resets, wrong Content-Length, bodies without length,
// garbage, slow answers. Each accepted connection runs the test's handler on its own thread:
//
//   zandrel::testing::RawServer server([](zandrel::testing::RawConnection& c) {
//     c.ReadRequestHead();
//     c.Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly ten..");
//     c.Close();   // closes early: a wrong Content-Length
//   });
//   fetcher.Fetch(server.Url("/x"));
//
// The destructor stops accepting, wakes every handler that waits (Wait returns false, reads
// return what they have) and joins all threads, so a handler that "stalls forever" should stall
// with Wait(). A connection the handler leaves open is closed (FIN) when the handler returns.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zandrel::testing {

class RawServer;

class RawConnection {
 public:
  // Reads up to the end of the request head (the first empty line) and returns it; "" when the
  // peer closed first or the server stops. The head is also recorded in the server's log.
  std::string ReadRequestHead();
  // Sends all bytes; false when the peer is gone.
  bool Send(std::string_view bytes);
  // Waits; returns false early when the server is stopping.
  bool Wait(std::chrono::milliseconds duration);
  // Orderly close (FIN).
  void Close();
  // Abortive close: the peer gets a TCP RST.
  void Reset();

 private:
  friend class RawServer;
  RawConnection(RawServer& server, int fd) : server_(server), fd_(fd) {}
  void ShutdownForStop();

  RawServer& server_;
  std::mutex mutex_;
  int fd_;
};

class RawServer {
 public:
  using Handler = std::function<void(RawConnection&)>;

  explicit RawServer(Handler handler);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + path.
  std::string Url(std::string_view path) const;

  // Connections accepted so far, and the most that were open at the same moment (accepted and
  // not yet closed by the server). A client may end a transfer before the server closes (once
  // it has Content-Length bytes); to count a client's connections exactly, answer without
  // Content-Length so that only the server's close ends each answer.
  int ConnectionCount() const;
  int MaxConcurrentConnections() const;
  // The request heads read by ReadRequestHead, in order.
  std::vector<std::string> RequestHeads() const;

 private:
  friend class RawConnection;
  void AcceptLoop();
  void ConnectionClosing();
  bool Stopping() const { return stopping_.load(); }

  Handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  std::condition_variable stopWait_;
  std::list<std::unique_ptr<RawConnection>> connections_;
  std::vector<std::thread> connectionThreads_;
  std::vector<std::string> heads_;
  int accepted_ = 0;
  int open_ = 0;
  int maxOpen_ = 0;
};

// The handler of a server that never finishes: after the head (promising `length` bytes) it sends
// 2 bytes a second, enough to keep a transfer alive past every low-speed limit, until the server
// stops or the peer goes.
void Drip(RawConnection& connection, int length = 100000);

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
int UnusedPort();

}  // namespace zandrel::testing
