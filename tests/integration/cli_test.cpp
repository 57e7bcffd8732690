// zandrel-cli as a user runs it: exit codes, standard output and standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/http_server.h"
#include "support/temp_dir.h"

namespace zandrel::testing {
namespace {

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

CliResult RunCli(const std::vector<std::string>& args, const TempDir& dir) {
  std::string command = Quote(ZANDREL_CLI_PATH);
  for (const std::string& arg : args) command += " " + Quote(arg);
  const std::string errFile = dir.Folder() + "stderr.txt";
  command += " 2>" + Quote(errFile) + " </dev/null";
  CliResult result;
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadFileBytes(errFile);
  return result;
}

TEST(Cli, RefusesAnEmptyAddress) {
  TempDir dir;
  for (const std::string address : {"http://", "  ", "", "\xE3\x80\x80http://\xE3\x80\x80"}) {
    const CliResult result = RunCli({"-o", dir.Folder() + "index.html", address}, dir);
    EXPECT_EQ(result.exitCode, 2) << address;
    EXPECT_EQ(result.err, "请输入欲下载的网页地址！\n") << address;
    EXPECT_EQ(result.out, "");
  }
}

TEST(Cli, UsageErrorsAndHelp) {
  TempDir dir;
  EXPECT_EQ(RunCli({"--layout", "sideways", "http://x/"}, dir).exitCode, 2);
  EXPECT_EQ(RunCli({"--jobs", "0", "http://x/"}, dir).exitCode, 2);
  EXPECT_EQ(RunCli({"--bogus"}, dir).exitCode, 2);
  EXPECT_EQ(RunCli({"--cookies", dir.Folder() + "missing.txt", "http://x/"}, dir).exitCode, 2);
  const CliResult help = RunCli({"--help"}, dir);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--layout"), std::string::npos);
}

TEST(Cli, PrintsTheStatusLinesWithLineFeedsAndCreatesTheOutputFolder) {
  TempDir dir;
  TestServer server;
  server.Serve("/index.html", "<p>hello</p>", "text/html");
  const std::string page = dir.Folder() + "new/deeper/index.html";
  const CliResult result = RunCli({"-o", page, server.Url("/index.html")}, dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(
      result.out.rfind("程序开始运行...\n#开始下载网页： " + server.Url("/index.html") + "\n", 0),
      0u)
      << result.out;
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  EXPECT_NE(result.out.find("#运行完成！\n\n\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "new/deeper/css"));
  // The page was rewritten (CR LF) after it was saved.
  EXPECT_EQ(ReadFileBytes(page), "<p>hello</p>");
}

TEST(Cli, AFailedPageExitsWithOne) {
  TempDir dir;
  TestServer server;
  const CliResult result = RunCli({"-o", dir.Folder() + "index.html", server.Url("/nope")}, dir);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find(" 失败！（HTTP 404）"), std::string::npos);
}

TEST(Cli, SourceFileIsTheCapturedPage) {
  TempDir dir;
  TestServer server;
  WriteFileBytes(dir.path() / "captured.html", "<meta charset=\"gb2312\"><p>中文</p>");
  const std::string page = dir.Folder() + "index.html";
  const CliResult result =
      RunCli({"--source", dir.Folder() + "captured.html", "-o", page, server.Url("/p.html")}, dir);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(page), "<meta charset=\"gb2312\"><p>\xD6\xD0\xCE\xC4</p>");
  EXPECT_EQ(server.CountOf("/p.html"), 0u);
}

}  // namespace
}  // namespace zandrel::testing
