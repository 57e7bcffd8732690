/*
 * Implements the loopback test server on POSIX sockets. The constructor binds a port the kernel
 * picks and starts an accept thread that polls every 20 ms. Each accepted socket becomes a
 * RawConnection in connections_, with its own thread that runs the handler and then Close. The
 * server mutex guards that list, the threads, the log of heads and the counters, and Close takes a
 * connection's lock before the server's. The destructor raises stopping_, joins the accept thread,
 * shuts down every connection socket and joins the handler threads.
 */
#include "support/raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace zandrel::testing {
namespace {

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back into *port. A
// failed socket or bind throws, and a failed bind closes the socket first.
int BoundSocket(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("RawServer: socket() failed");
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("RawServer: bind() failed");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

int UnusedPort() {
  int port = 0;
  const int fd = BoundSocket(&port);
  ::close(fd);
  return port;
}

// Polls in 50 ms steps so that Stopping is checked between reads. A CRLF blank line is sought
// before a bare LF one, and any bytes past it are dropped: for "GET / HTTP/1.1\r\nHost:
// x\r\n\r\nBODY" the match is at 23, so the head keeps 27 bytes.
std::string RawConnection::ReadRequestHead() {
  std::string head;
  char buffer[4096];
  while (!server_.Stopping()) {
    pollfd poller{fd_, POLLIN, 0};
    const int ready = ::poll(&poller, 1, 50);
    if (ready < 0 && errno != EINTR) return "";
    if (ready <= 0) continue;
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return "";
    head.append(buffer, static_cast<size_t>(got));
    size_t end = head.find("\r\n\r\n");
    size_t endLength = 4;
    if (end == std::string::npos) {
      end = head.find("\n\n");
      endLength = 2;
    }
    if (end != std::string::npos) {
      head.resize(end + endLength);
      std::lock_guard<std::mutex> lock(server_.mutex_);
      server_.heads_.push_back(head);
      return head;
    }
  }
  return "";
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE that would end the test process.
bool RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (fd_ < 0) return false;
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

// Returns true only when the whole duration passes without a stop. The predicate is checked under
// the server mutex, which the destructor holds while it sets stopping_, so a stop is seen whether
// it comes before the wait or during it.
bool RawConnection::Wait(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(server_.mutex_);
  return !server_.stopWait_.wait_for(lock, duration, [this] { return server_.Stopping(); });
}

// Does nothing once fd_ is -1. open_ is lowered before SHUT_WR sends the FIN, so a client that
// sees the end reads the new count.
void RawConnection::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return;
  server_.ConnectionClosing();  // counted before the peer can see the end
  ::shutdown(fd_, SHUT_WR);
  ::close(fd_);
  fd_ = -1;
}

void RawConnection::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return;
  server_.ConnectionClosing();
  // A linger time of zero makes close discard unsent data and send an RST.
  linger abortive{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  ::close(fd_);
  fd_ = -1;
}

void RawServer::ConnectionClosing() {
  std::lock_guard<std::mutex> lock(mutex_);
  --open_;
}

// Wakes a handler blocked on this socket but leaves it open, so the handler's own Close or Reset
// still lowers open_ exactly once.
void RawConnection::ShutdownForStop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

RawServer::RawServer(Handler handler) : handler_(std::move(handler)) {
  listenFd_ = BoundSocket(&port_);
  if (::listen(listenFd_, 64) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("RawServer: listen() failed");
  }
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

RawServer::~RawServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
  }
  stopWait_.notify_all();
  // Joined before the connection list is copied, so no connection is added after the copy.
  acceptThread_.join();
  ::close(listenFd_);
  // No new connections now; the connection locks are taken without the server's (Close takes
  // them in the other order).
  std::vector<RawConnection*> connections;
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& connection : connections_) connections.push_back(connection.get());
    threads.swap(connectionThreads_);
  }
  for (RawConnection* connection : connections) connection->ShutdownForStop();
  for (std::thread& thread : threads) thread.join();
}

void RawServer::AcceptLoop() {
  while (!Stopping()) {
    pollfd poller{listenFd_, POLLIN, 0};
    const int ready = ::poll(&poller, 1, 20);
    if (ready <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Rechecked under the mutex, so a socket accepted after the stop is closed and gets no
    // handler.
    if (Stopping()) {
      ::close(fd);
      return;
    }
    connections_.push_back(std::unique_ptr<RawConnection>(new RawConnection(*this, fd)));
    RawConnection* connection = connections_.back().get();
    ++accepted_;
    ++open_;
    // maxOpen_ keeps the highest count: if two connections open, one closes and a third arrives,
    // open_ goes 1, 2, 1, 2 and maxOpen_ stays 2.
    maxOpen_ = std::max(maxOpen_, open_);
    connectionThreads_.emplace_back([this, connection] {
      handler_(*connection);
      connection->Close();
    });
  }
}

std::string RawServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int RawServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

int RawServer::MaxConcurrentConnections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return maxOpen_;
}

std::vector<std::string> RawServer::RequestHeads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heads_;
}

// Reads the request head and ignores it. At 2 bytes a second the default 100000 bytes would take
// 50000 seconds, so the loop ends only when Send fails or Wait sees the stop.
void Drip(RawConnection& connection, int length) {
  connection.ReadRequestHead();
  if (!connection.Send("HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\nContent-Length: " +
                       std::to_string(length) + "\r\n\r\n"))
    return;
  while (connection.Send("GI") && connection.Wait(std::chrono::seconds(1))) {
  }
}

}  // namespace zandrel::testing
