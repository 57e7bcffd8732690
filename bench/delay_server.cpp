// A static file server for the benchmarks that answers every request after a fixed delay, the
// way a distant server would:
//   delay_server ROOT PORT_FILE DELAY_MS SECONDS [LOG_FILE]
// Serves ROOT on 127.0.0.1 on a free port, writes the port to PORT_FILE, holds each request
// DELAY_MS milliseconds before answering it (requests are held side by side, not in turn) and
// stops by itself after SECONDS. With LOG_FILE, every answered request is appended to it as a
// line: its path, its status and when it was answered (milliseconds since the start).
#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::cerr << "usage: delay_server ROOT PORT_FILE DELAY_MS SECONDS [LOG_FILE]\n";
    return 2;
  }
  const std::chrono::milliseconds delay(std::atol(argv[3]));
  const std::chrono::seconds lifetime(std::atol(argv[4]));

  httplib::Server server;
  // Enough threads that the delays of concurrent requests overlap, as on a real server.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server.set_keep_alive_max_count(100000);
  // Headers and body go out at once: without it a kept-alive connection waits for the client's
  // delayed acknowledgement (about 40 ms) on every response, which would slow down only wget.
  server.set_tcp_nodelay(true);
  if (!server.set_mount_point("/", argv[1])) {
    std::cerr << "delay_server: no such folder: " << argv[1] << "\n";
    return 1;
  }
  // A line per answered request, as nginx's log of the benchmarks has it: its path and status,
  // then when it was answered, in milliseconds since the server started.
  const auto started = std::chrono::steady_clock::now();
  std::mutex logMutex;
  std::ofstream log;
  if (argc == 6) log.open(argv[5], std::ios::app);
  server.set_pre_routing_handler([delay](const httplib::Request&, httplib::Response&) {
    std::this_thread::sleep_for(delay);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_logger([&](const httplib::Request& request, const httplib::Response& response) {
    if (!log.is_open()) return;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(logMutex);
    log << request.path << " " << response.status << " "
        << std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count() << "\n"
        << std::flush;
  });

  // The library listens with a backlog of 5: eight clients connecting at once overflow it, and
  // a dropped connection attempt is retried only after a second. Listening again with a larger
  // backlog changes it.
  int listening = -1;
  server.set_socket_options([&listening](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0 || listening < 0 || ::listen(listening, 1024) != 0) {
    std::cerr << "delay_server: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::ofstream(argv[2]) << port << "\n";
  std::thread stopper([&server, lifetime] {
    std::this_thread::sleep_for(lifetime);
    server.stop();
  });
  stopper.detach();
  server.listen_after_bind();
  return 0;
}
