// Serves a folder on 127.0.0.1 on a free port for the demo run: demo-server ROOT PORT_FILE.
// Writes the port to PORT_FILE, then serves until it is stopped, at most ten minutes.
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zandrel-demo-server ROOT PORT_FILE\n";
    return 2;
  }
  httplib::Server server;
  if (!server.set_mount_point("/", argv[1])) {
    std::cerr << "zandrel-demo-server: no such folder: " << argv[1] << "\n";
    return 1;
  }
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "zandrel-demo-server: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::ofstream(argv[2]) << port << "\n";
  std::thread stopper([&server] {
    std::this_thread::sleep_for(std::chrono::minutes(10));
    server.stop();
  });
  stopper.detach();
  server.listen_after_bind();
  return 0;
}
