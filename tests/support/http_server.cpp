/*
 * Implements TestServer over cpp-httplib. A pre-routing handler sends every request, whatever its
 * method, to Impl::Answer, which records it, finds a route or a file under a served folder, and
 * turns the Response into httplib's reply. All shared state in Impl is guarded by one mutex, and
 * route handlers run without it, so answers overlap. The destructor wakes delayed answers before
 * stopping the server and joining its listen thread.
 */
#include "support/http_server.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace zandrel::testing {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The extension is lowercased first, so "Logo.PNG" maps to "image/png"; an unknown or missing
// extension gives application/octet-stream.
std::string ContentTypeFor(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html"},    {".htm", "text/html"},
      {".css", "text/css"},      {".js", "application/javascript"},
      {".gif", "image/gif"},     {".png", "image/png"},
      {".jpg", "image/jpeg"},    {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"}, {".ico", "image/x-icon"},
      {".webp", "image/webp"},   {".swf", "application/x-shockwave-flash"},
      {".txt", "text/plain"},    {".json", "application/json"},
      {".xml", "text/xml"},      {".woff", "font/woff"},
      {".woff2", "font/woff2"},  {".ttf", "font/ttf"},
  };
  auto it = kTypes.find(extension);
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

// httplib adds these to the received headers itself.
bool IsServerAddedHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

}  // namespace

std::string PercentDecode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs two bytes after the "%": "a%20b" gives "a b", while a trailing "%2" or a "%zz" is
    // copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        result += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    result += text[i];
  }
  return result;
}

std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoringCase(key, name)) return value;
  }
  return "";
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return EqualsIgnoringCase(header.first, name); });
}

// mutex guards every field below it; port and urlHost are set in the constructor before the listen
// thread starts.
struct TestServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::string urlHost;  // the bound address as an address names it ("[::1]")

  mutable std::mutex mutex;
  std::condition_variable stopWait;
  bool stopping = false;
  std::map<std::string, Handler> routes;
  std::vector<std::filesystem::path> folders;
  std::chrono::milliseconds delay{0};
  std::vector<RecordedRequest> requests;
  // active counts answers in progress; maxActive is the highest value it has reached since the
  // last ClearRequests.
  int active = 0;
  int maxActive = 0;

  void Answer(const httplib::Request& request, httplib::Response& response);
  std::optional<Response> FromFolders(const std::string& path) const;
};

std::optional<Response> TestServer::Impl::FromFolders(const std::string& path) const {
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::string relative = path.substr(1);
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  const std::filesystem::path relativePath(relative);
  for (const auto& part : relativePath) {
    // Any ".." component refuses the path, so a request cannot name a file above a root.
    if (part == "..") return std::nullopt;
  }
  // Roots are tried in the order added; the first that holds a regular file at the path answers.
  for (const auto& root : folders) {
    const auto file = root / relativePath;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) continue;
    std::ifstream in(file, std::ios::binary);
    Response response;
    response.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    response.headers.emplace_back("Content-Type", ContentTypeFor(file));
    return response;
  }
  return std::nullopt;
}

void TestServer::Impl::Answer(const httplib::Request& request, httplib::Response& response) {
  RecordedRequest record;
  record.method = request.method;
  record.target = request.target;
  const size_t query = request.target.find('?');
  record.path = PercentDecode(std::string_view(request.target).substr(0, query));
  record.version = request.version;
  for (const auto& [name, value] : request.headers) {
    if (!IsServerAddedHeader(name)) record.headers.emplace_back(name, value);
  }

  Handler handler;
  std::chrono::milliseconds wait;
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Recorded under the lock before any delay or handler, so Requests and CountOf see a request
    // while it is still being answered.
    requests.push_back(record);
    ++active;
    maxActive = std::max(maxActive, active);
    wait = delay;
    const std::string withoutQuery = request.target.substr(0, query);
    // The keys follow the documented order: target with query, target without it, then the decoded
    // path; the first route found wins.
    const std::string* keys[] = {&request.target, &withoutQuery, &record.path};
    for (const std::string* key : keys) {
      auto it = routes.find(*key);
      if (it != routes.end()) {
        handler = it->second;
        break;
      }
    }
    // wait_for releases the mutex while waiting, so other requests are recorded and counted
    // meanwhile; the destructor sets stopping and notifies to cut the wait short.
    if (wait.count() > 0) stopWait.wait_for(lock, wait, [&] { return stopping; });
  }

  Response answer;
  if (handler) {
    // The handler runs without the lock, so it may call the server's own methods without blocking
    // on the mutex.
    answer = handler(record);
  } else {
    std::optional<Response> file;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Taken under the lock because ServeFolder may add roots from another thread.
      file = FromFolders(record.path);
    }
    if (file) {
      answer = std::move(*file);
    } else {
      answer.status = 404;
      answer.body = "Not Found";
    }
  }

  response.status = answer.status;
  bool hasType = false;
  for (const auto& [name, value] : answer.headers) {
    if (EqualsIgnoringCase(name, "Content-Type")) hasType = true;
    response.set_header(name, value);
  }
  // A route's own Content-Type, in any letter case, suppresses the text/plain default; an empty
  // body gets none.
  if (!hasType && !answer.body.empty()) response.set_header("Content-Type", "text/plain");
  response.body = std::move(answer.body);

  std::lock_guard<std::mutex> lock(mutex);
  // Decremented only after the reply is filled in, so a delayed answer counts as active for its
  // whole wait.
  --active;
}

TestServer::TestServer(std::string host) : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // One answer per connection ("Connection: close"), whatever the client asks: httplib would
  // otherwise keep HTTP/1.0 connections open, and tests count connections by requests.
  impl.server.set_keep_alive_max_count(1);
  // Returning Handled answers every request here and bypasses httplib's own routing for all
  // methods.
  impl.server.set_pre_routing_handler(
      [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.Answer(request, response);
        return httplib::Server::HandlerResponse::Handled;
      });
  impl.port = impl.server.bind_to_any_port(host);
  if (impl.port <= 0) throw std::runtime_error("TestServer: cannot bind " + host);
  impl.urlHost = host.find(':') == std::string::npos ? host : "[" + host + "]";
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  // Polls for up to about five seconds until the listen thread reports running; the constructor
  // returns after that either way.
  for (int i = 0; i < 5000 && !impl.server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TestServer::~TestServer() {
  {
    // stopping is set under the lock so a delayed answer's predicate sees it after the notify;
    // stop then ends listening, and the join waits for the thread.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->stopWait.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void TestServer::Serve(std::string path, Response response) {
  Handle(std::move(path),
         [response = std::move(response)](const RecordedRequest&) { return response; });
}

void TestServer::Serve(std::string path, std::string body, std::string contentType) {
  Response response;
  // An empty content type adds no header; Answer then sets text/plain for a non-empty body.
  if (!contentType.empty()) response.headers.emplace_back("Content-Type", std::move(contentType));
  response.body = std::move(body);
  Serve(std::move(path), std::move(response));
}

void TestServer::Redirect(std::string path, std::string location, int status) {
  Response response;
  response.status = status;
  response.headers.emplace_back("Location", std::move(location));
  Serve(std::move(path), std::move(response));
}

void TestServer::Handle(std::string path, Handler handler) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->routes[std::move(path)] = std::move(handler);
}

void TestServer::ServeFolder(std::filesystem::path root) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->folders.push_back(std::move(root));
}

void TestServer::SetDelay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->delay = delay;
}

int TestServer::port() const { return impl_->port; }

std::string TestServer::Url(std::string_view path) const {
  return "http://" + impl_->urlHost + ":" + std::to_string(impl_->port) + std::string(path);
}

std::vector<RecordedRequest> TestServer::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

std::size_t TestServer::CountOf(std::string_view pathOrTarget) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<std::size_t>(
      std::count_if(impl_->requests.begin(), impl_->requests.end(), [&](const auto& request) {
        // Matches either form: a request for "/a%20b.css?v=2" is counted by "/a%20b.css?v=2" or
        // "/a b.css", but not by "/a%20b.css".
        return request.target == pathOrTarget || request.path == pathOrTarget;
      }));
}

void TestServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->requests.clear();
  // Requests still in progress stay counted, so maxActive restarts from the number in flight
  // rather than from zero.
  impl_->maxActive = impl_->active;
}

int TestServer::MaxConcurrentRequests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->maxActive;
}

}  // namespace zandrel::testing
