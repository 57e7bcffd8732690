/*
 * Implements ForwardProxy on a RawServer. For each connection the handler reads the request head,
 * rewrites it from proxy form to origin form, relays it over a fresh loopback connection and
 * copies the server's whole answer back, then closes. A head naming no usable target, or a server
 * giving no bytes, gets the fixed 502 answer. RequestLines reads the heads the RawServer recorded,
 * so they show the proxy form the client sent.
 */
#include "support/forward_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <string_view>

namespace zandrel::testing {
namespace {

// Content-Length 0 and Connection: close let the client end this answer without waiting for more
// bytes.
constexpr std::string_view kBadGateway =
    "HTTP/1.0 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

// The request head in origin form for the server, and the server's port; port 0 when the head
// names no plain http address on this machine.
std::string OriginForm(const std::string& head, int* port) {
  *port = 0;
  const size_t lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  const size_t firstSpace = line.find(' ');
  const size_t lastSpace = line.rfind(' ');
  // A line with fewer than two spaces has no separate target and version to split.
  if (firstSpace == std::string::npos || lastSpace <= firstSpace) return "";
  std::string_view target(line);
  target = target.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  constexpr std::string_view kScheme = "http://";
  if (!StartsWithIgnoringCase(target, kScheme)) return "";
  target.remove_prefix(kScheme.size());
  // With no "/" after the authority, find gives npos and min makes the whole rest the authority,
  // so the path becomes "/".
  const size_t pathStart = std::min(target.find('/'), target.size());
  const std::string_view authority = target.substr(0, pathStart);
  const size_t colon = authority.rfind(':');
  // An address without an explicit port is refused rather than given a default.
  if (colon == std::string_view::npos) return "";
  const std::string_view host = authority.substr(0, colon);
  if (host != "127.0.0.1" && host != "localhost") return "";
  *port = std::stoi(std::string(authority.substr(colon + 1)));
  std::string path(target.substr(pathStart));
  if (path.empty()) path = "/";

  // substr(lastSpace) keeps the space before the version, giving "GET /a.gif HTTP/1.0".
  std::string origin = line.substr(0, firstSpace) + " " + path + line.substr(lastSpace) + "\r\n";
  size_t at = lineEnd + 2;
  while (at < head.size()) {
    const size_t end = head.find("\r\n", at);
    // The empty line that ends the head stops the copy.
    if (end == std::string::npos || end == at) break;
    const std::string_view header(head.data() + at, end - at);
    if (!StartsWithIgnoringCase(header, "Proxy-Connection:")) origin.append(header) += "\r\n";
    at = end + 2;
  }
  return origin + "\r\n";
}

// Sends the request to 127.0.0.1:port and returns every byte of the answer, up to the server's
// close; "" when no connection could be made. Gives up after ten seconds of silence.
std::string Exchange(const std::string& request, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::string answer;
  // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE. A send that writes fewer bytes
  // than the request leaves the answer empty, which the caller turns into 502.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char buffer[8192];
    while (true) {
      pollfd poller{fd, POLLIN, 0};
      const int ready = ::poll(&poller, 1, 10000);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      answer.append(buffer, static_cast<size_t>(got));
    }
  }
  ::close(fd);
  return answer;
}

}  // namespace

ForwardProxy::ForwardProxy()
    : server_([](RawConnection& connection) {
        const std::string head = connection.ReadRequestHead();
        if (head.empty()) return;
        int port = 0;
        const std::string request = OriginForm(head, &port);
        const std::string answer = port == 0 ? "" : Exchange(request, port);
        connection.Send(answer.empty() ? kBadGateway : std::string_view(answer));
        connection.Close();
      }) {}

std::vector<std::string> ForwardProxy::RequestLines() const {
  std::vector<std::string> lines;
  for (const std::string& head : server_.RequestHeads())
    lines.push_back(head.substr(0, head.find("\r\n")));
  return lines;
}

}  // namespace zandrel::testing
