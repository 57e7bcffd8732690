// zandrel-cli as a user runs it: exit codes, standard output and standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/http_server.h"
#include "support/raw_server.h"
#include "support/temp_dir.h"

namespace zandrel::testing {
namespace {

using testing::RawConnection;
using testing::RawServer;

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

// zandrel-cli started in the background, standard output and error going to files.
class BackgroundCli {
 public:
  BackgroundCli(const std::vector<std::string>& args, const TempDir& dir)
      : out_(dir.Folder() + "stdout.txt"), err_(dir.Folder() + "stderr.txt") {
    std::vector<std::string> argv = {ZANDREL_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~BackgroundCli() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  std::string Out() const { return ReadFileBytes(out_); }
  std::string Err() const { return ReadFileBytes(err_); }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // Waits for the exit; its exit status (1000 + the signal when a signal ended it), or -1 when
  // it has not exited within `limit`.
  int WaitForExit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

 private:
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  bool exited_ = false;
};

// Waits until the condition holds; false when it does not within 30 s.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool HasTemporaryFile(const std::filesystem::path& root) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.path().string().ends_with(".zandrel-part")) return true;
  return false;
}

// SIGINT or SIGTERM while a server drips an image 2 bytes a second: the run stops at once,
// rewrites what it saved, leaves no temporary file and exits with 130.
TEST(Cli, SignalStopsTheRunAndExitsWith130) {
  const struct {
    int signal;
    const char* jobs;
  } kCases[] = {{SIGINT, "8"}, {SIGTERM, "1"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + ", jobs " + c.jobs);
    TempDir dir;
    TestServer server;
    RawServer drip([](RawConnection& connection) { Drip(connection); });
    const std::string slow = drip.Url("/slow.gif");
    server.Serve("/d/index.html",
                 "<img src=\"a.gif\"><img src=\"" + slow + "\"><img src=\"c.gif\">", "text/html");
    server.Serve("/d/a.gif", "GIF89a-a");
    server.Serve("/d/c.gif", "GIF89a-c");
    const std::string page = dir.Folder() + "save/index.html";
    BackgroundCli cli({"-j", c.jobs, "-o", page, server.Url("/d/index.html")}, dir);
    ASSERT_TRUE(cli.Started());
    ASSERT_TRUE(Eventually([&] {
      return drip.RequestHeads().size() == 1 &&
             cli.Out().find("a.gif 下载完成！") != std::string::npos;
    })) << cli.Out();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the drip is under way

    const auto start = std::chrono::steady_clock::now();
    cli.Signal(c.signal);
    const int status = cli.WaitForExit(std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(status, 130) << cli.Err();
    EXPECT_LT(took, std::chrono::seconds(1));
    const std::string out = cli.Out();
    EXPECT_NE(out.find("\n#运行已停止！\n#运行完成！\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("slow.gif 下载"), std::string::npos) << out;  // no line for the cut-off file
    EXPECT_EQ(out.find("c.gif 下载"), std::string::npos) << out;
    EXPECT_FALSE(HasTemporaryFile(dir.path()));
    // The saved part is rewritten; what was not saved is not named by a local path.
    const std::string saved = ReadFileBytes(page);
    EXPECT_NE(saved.find("<img src=\"images/a.gif\">"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("images/slow.gif"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("images/c.gif"), std::string::npos) << saved;
    EXPECT_EQ(ReadFileBytes(dir.path() / "save/images/a.gif"), "GIF89a-a");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save/images/slow.gif"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save/images/c.gif"));
  }
}

TEST(Cli, RunLimitsComeFromTheCommandLine) {
  TempDir dir;
  TestServer server;
  server.Serve("/index.html", "<img src=\"a.gif\"><img src=\"b.gif\">", "text/html");
  server.Serve("/a.gif", std::string(600, 'a'));
  server.Serve("/b.gif", std::string(600, 'b'));
  const std::string page = dir.Folder() + "index.html";
  const CliResult files = RunCli({"--max-files", "2", "-o", page, server.Url("/index.html")}, dir);
  EXPECT_NE(files.out.find("/b.gif 下载失败！（超过本次运行的文件数上限 2）"), std::string::npos)
      << files.out;
  const CliResult bytes = RunCli({"--max-bytes", "1k", "-o", page, server.Url("/index.html")}, dir);
  EXPECT_NE(bytes.out.find("/b.gif 下载失败！（超过本次运行的字节数上限 1 KiB）"),
            std::string::npos)
      << bytes.out;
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
  for (const char* files : {"0", "-1", "x", "2k"})
    EXPECT_EQ(RunCli({"--max-files", files, "http://x/"}, dir).exitCode, 2) << files;
  for (const char* bytes : {"0", "1T", "G", "-5", "99999999999G", "1.5G"})
    EXPECT_EQ(RunCli({"--max-bytes", bytes, "http://x/"}, dir).exitCode, 2) << bytes;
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
