// A page whose server sets a session cookie and serves its images only to requests that carry it:
// the cookie the page's answer sets reaches every later request of the run, whatever the number
// of jobs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/http_server.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace zandrel::testing {
namespace {

constexpr int kImages = 40;

std::string ImageName(int i) { return "p" + std::to_string(i) + ".gif"; }

// The page sets "sid"; each image is 403 without it.
void ServeSessionSite(TestServer& server) {
  std::string page = "<html><body>\n";
  for (int i = 0; i < kImages; ++i) page += "<img src=\"img/" + ImageName(i) + "\">\n";
  page += "</body></html>\n";
  server.Serve(
      "/index.html",
      Response{200, {{"Content-Type", "text/html"}, {"Set-Cookie", "sid=s3cr3t; Path=/"}}, page});
  for (int i = 0; i < kImages; ++i) {
    const std::string body = "GIF89a" + std::to_string(i);
    server.Handle("/img/" + ImageName(i), [body](const RecordedRequest& request) {
      if (request.Header("Cookie").find("sid=s3cr3t") == std::string::npos)
        return Response{403, {{"Content-Type", "text/plain"}}, "no session"};
      return Response{200, {{"Content-Type", "image/gif"}}, body};
    });
  }
}

TEST(SessionCookie, EveryImageArrivesAtOneJobAndAtEight) {
  TestServer server;
  ServeSessionSite(server);
  for (const char* jobs : {"1", "8"}) {
    TempDir dir;
    const std::string command = "env -u http_proxy -u https_proxy -u all_proxy " +
                                ShellQuote(ZANDREL_CLI_PATH) + " -q -j " + jobs + " -o " +
                                ShellQuote(dir.Folder() + "index.html") + " " +
                                ShellQuote(server.Url("/index.html")) + " 2>/dev/null";
    const CommandResult run = RunShellCommand(command);

    EXPECT_EQ(run.exitCode, 0) << "-j " << jobs;
    int saved = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(dir.path()))
      if (file.is_regular_file()) ++saved;
    EXPECT_EQ(saved, kImages + 1) << "-j " << jobs;
    for (int i = 0; i < kImages; ++i) {
      EXPECT_EQ(ReadFileBytes(dir.Folder() + "images/" + ImageName(i)),
                "GIF89a" + std::to_string(i))
          << "-j " << jobs << ": " << ImageName(i);
    }
  }
}

}  // namespace
}  // namespace zandrel::testing
