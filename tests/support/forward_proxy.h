// A forwarding HTTP proxy on 127.0.0.1 for tests. It takes requests in proxy form
// ("GET http://127.0.0.1:PORT/path HTTP/1.0"), records them, sends each on to its server in origin
// form ("GET /path HTTP/1.0", the other header lines as they came, without Proxy-Connection)
// and hands the whole answer back. Plain http to 127.0.0.1 or localhost only; anything else is
// answered "502 Bad Gateway". It stops in its destructor.
#pragma once

#include <string>
#include <vector>

#include "support/raw_server.h"

namespace zandrel::testing {

class ForwardProxy {
 public:
  ForwardProxy();

  // "http://127.0.0.1:PORT", as http_proxy names it.
  std::string Url() const { return server_.Url(""); }
  // The request lines received, in order: "GET http://127.0.0.1:PORT/a.gif HTTP/1.0".
  std::vector<std::string> RequestLines() const;

 private:
  RawServer server_;
};

}  // namespace zandrel::testing
