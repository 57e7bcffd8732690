// A local HTTP server for integration tests (cpp-httplib), on 127.0.0.1 and a free port.
//
//   zandrel::testing::TestServer server;
//   server.Serve("/index.html", {200, {{"Content-Type", "text/html"}}, "<html>...</html>"});
//   server.ServeFolder(fixtureRoot);            // every file under a folder, by its path
//   fetcher.Fetch(server.Url("/index.html"));
//   EXPECT_EQ(server.CountOf("/index.html"), 1);
//
// How a request is answered, first match wins:
//   1. a route (Serve or Handle) whose path equals the request target as sent, with its query
//      ("/a%20b.css?v=2");
//   2. a route whose path equals the target without its query ("/a%20b.css");
//   3. a route whose path equals the percent-decoded path ("/a b.css");
//   4. a file under a ServeFolder root at the decoded path (a folder's "index.html" for a path
//      ending in "/"); paths with ".." segments are refused;
//   5. otherwise 404 with the body "Not Found".
// Every request is recorded, in the order received, before it is answered.
//
// The server runs on its own threads (up to 32 requests at once) and stops in its destructor.
// Every method may be called from any thread while it runs. The server answers one request per
// connection ("Connection: close") and always with "HTTP/1.1" in its status line; it sets
// Content-Length itself (a route must not), and "Content-Type: text/plain" when a non-empty body
// has none. Answers the server cannot give (wrong lengths, resets, stalls) are the job of
// RawServer (raw_server.h).
//
// cpp-httplib 0.11 (Debian 12) percent-decodes received header values before the server sees
// them: a "Cookie: a=%41" arrives in RecordedRequest::headers as "a=A". The request target is
// recorded as sent.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zandrel::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Response {
  int status = 200;
  HeaderList headers;
  std::string body;  // bytes, sent as they are
};

struct RecordedRequest {
  std::string method;   // "GET"
  std::string target;   // the request target as sent, with its query: "/a%20b.css?v=2"
  std::string path;     // the percent-decoded path, without the query: "/a b.css"
  std::string version;  // "HTTP/1.0"
  HeaderList headers;   // as received, ordered by name (values percent-decoded, see above)

  // The value of the first header of this name (ignoring case); "" when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

class TestServer {
 public:
  using Handler = std::function<Response(const RecordedRequest&)>;

  // Binds 127.0.0.1 (or the given loopback address, such as "::1") on a free port and starts
  // serving; throws when it cannot.
  explicit TestServer(std::string host = "127.0.0.1");
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Routes (see the matching rules above); a later route for the same path replaces the earlier.
  void Serve(std::string path, Response response);
  void Serve(std::string path, std::string body, std::string contentType = "");
  // A 302 (or other status) with a Location header.
  void Redirect(std::string path, std::string location, int status = 302);
  void Handle(std::string path, Handler handler);
  // Serves every file under root at "/" + its path relative to root (after the routes).
  void ServeFolder(std::filesystem::path root);

  // Waits this long before answering every request (0 = no delay).
  void SetDelay(std::chrono::milliseconds delay);

  int port() const;
  // "http://127.0.0.1:PORT" + path ("http://[::1]:PORT" + path for "::1").
  std::string Url(std::string_view path) const;

  std::vector<RecordedRequest> Requests() const;
  // Requests so far whose target (as sent, with query) or decoded path equals `pathOrTarget`.
  std::size_t CountOf(std::string_view pathOrTarget) const;
  void ClearRequests();
  // The most requests that were being answered at the same moment (with SetDelay this counts
  // the client's concurrent connections, as the server closes each after one answer).
  int MaxConcurrentRequests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Percent-decoding of "%XX" (other bytes, and a "%" not followed by two hex digits, unchanged).
std::string PercentDecode(std::string_view text);

}  // namespace zandrel::testing
