// zandrel-cli as a user runs it: exit codes, standard output and standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "support/forward_proxy.h"
#include "support/http_server.h"
#include "support/raw_server.h"
#include "support/shell_command.h"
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

// Where zandrel-cli runs: its current folder ("" = the test's), its standard input ("" = none)
// and the proxy variables of its environment (none unless given, "NAME=VALUE").
struct CliPlace {
  std::string folder;
  std::string input;
  std::vector<std::string> proxyEnvironment;
};
// Each of these three helpers fills one field of CliPlace and leaves the others empty, so a test
// names one kind of place at a time; RunCli's default `{}` means the test's own folder, no input
// and no proxy variable.
CliPlace RunningIn(std::string folder) {
  CliPlace place;
  place.folder = std::move(folder);
  return place;
}
CliPlace FedWith(std::string input) {
  CliPlace place;
  place.input = std::move(input);
  return place;
}
CliPlace WithProxyVariable(std::string variable) {
  CliPlace place;
  place.proxyEnvironment = {std::move(variable)};
  return place;
}

// Builds a single shell line and runs it, e.g. `cd 'F' && env -u http_proxy … -u NO_PROXY
// 'http_proxy=P' 'CLI' '-o' 'X' 2>'D/stderr.txt' <'/dev/null'`. Every argument is shell-quoted, so
// spaces, quotes and line feeds in an argument reach the program as one argument. Standard error
// always goes to the same file in `dir`, so a later run in the same TempDir overwrites what an
// earlier one wrote there.
CliResult RunCli(const std::vector<std::string>& args, const TempDir& dir,
                 const CliPlace& place = {}) {
  std::string command = ShellQuote(ZANDREL_CLI_PATH);
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  const std::string errFile = dir.Folder() + "stderr.txt";
  // Without input, standard input is /dev/null, so a program that reads it sees end of file at
  // once instead of waiting on the test's own input. An input of "" cannot be told apart from no
  // input.
  std::string inputFile = "/dev/null";
  if (!place.input.empty()) {
    inputFile = dir.Folder() + "stdin.txt";
    WriteFileBytes(inputFile, place.input);
  }
  command += " 2>" + ShellQuote(errFile) + " <" + ShellQuote(inputFile);
  std::string environment = "env";
  // Both the lower- and upper-case spellings are unset, so a proxy set where the tests run cannot
  // reach the program; only the variables in `proxyEnvironment`, added after the `-u` options, are
  // set.
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                           "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
    environment += std::string(" -u ") + name;
  for (const std::string& variable : place.proxyEnvironment)
    environment += " " + ShellQuote(variable);
  command = environment + " " + command;
  // The `cd` is joined with `&&`, so the program does not run at all when the folder cannot be
  // entered.
  if (!place.folder.empty()) command = "cd " + ShellQuote(place.folder) + " && " + command;
  CommandResult run = RunShellCommand(command);
  CliResult result;
  result.exitCode = run.exitCode;
  result.out = std::move(run.out);
  // Standard error is read back from its file only after the run has ended, when the file is
  // complete.
  result.err = ReadFileBytes(errFile);
  return result;
}

// Runs zandrel-cli with standard error on a terminal (standard output to /dev/null); returns
// what the terminal received and sets `exitCode`.
std::string RunCliOnTerminal(const std::vector<std::string>& args, int& exitCode) {
  int master = -1;
  int slave = -1;
  exitCode = -1;
  // On failure the message is returned as if the terminal had shown it, and `exitCode` stays -1,
  // so any test that expects a real exit code fails.
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  std::vector<std::string> argv = {ZANDREL_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  // The pointers point into the strings of `argv`, which stays alive and unchanged until `execv`;
  // the list ends with a null pointer, as `execv` requires.
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t child = fork();
  // In the child, standard input and standard output both go to /dev/null, so only standard error
  // is a terminal; the master end is closed, because only the parent reads it.
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(slave, 2);
    close(master);
    execv(pointers[0], pointers.data());
    // This is reached only when `execv` failed; `_exit` leaves without running the exit handlers
    // or flushing the stdio buffers that the child copied from the test process.
    _exit(127);
  }
  // The parent closes its copy of the slave end, so that once the program and its children have
  // closed theirs, reading the master fails and the loop below ends.
  close(slave);
  std::string received;
  std::array<char, 4096> buffer;
  // Reads until end of file or an error; EINTR only means a signal interrupted the read, so the
  // read is tried again.
  for (;;) {
    const ssize_t n = read(master, buffer.data(), buffer.size());
    if (n > 0) {
      received.append(buffer.data(), static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has closed the terminal
    }
  }
  close(master);
  int status = 0;
  // The child is reaped only after its output has been drained; a child that a signal ended gives
  // -1.
  waitpid(child, &status, 0);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return received;
}

// A page with a stylesheet and an image; the "broken" page also names an image that is missing.
void ServeSmallSite(TestServer& server) {
  // Fetching index.html saves three files: the page, a.css and b.png. broken.html also names
  // gone.png, which is not served, so that run saves three files and fails one.
  server.Serve("/index.html", "<link rel=\"stylesheet\" href=\"a.css\"><img src=\"b.png\">",
               "text/html");
  server.Serve("/broken.html",
               "<link rel=\"stylesheet\" href=\"a.css\"><img src=\"b.png\"><img src=\"gone.png\">",
               "text/html");
  server.Serve("/a.css", "p { color: red }", "text/css");
  server.Serve("/b.png", "PNG", "image/png");
}

// The summary line: "保存 N 个文件，失败 M 个，用时 T 秒" with T to one decimal.
std::string SummaryPattern(int saved, int failed) {
  // The result is a regular expression. The counts are plain digits and need no escaping, and the
  // time matches e.g. "用时 0.3 秒" but not "用时 0 秒" or "用时 0.25 秒".
  return "保存 " + std::to_string(saved) + " 个文件，失败 " + std::to_string(failed) +
         " 个，用时 [0-9]+\\.[0-9] 秒";
}

TEST(Cli, ExitStatusAndSummaryTellHowTheRunWent) {
  struct Case {
    const char* page;
    int exitCode;
    int saved;
    int failed;
  };
  // Each case gives the expected exit status and counts. A missing page fails as one file and
  // saves nothing (exit 1); a saved page with a missing image gives exit 3.
  const Case cases[] = {
      {"/index.html", 0, 3, 0},   // the page, its stylesheet and its image
      {"/broken.html", 3, 3, 1},  // saved, but one image is missing
      {"/nope.html", 1, 0, 1},    // the page itself is missing
  };
  TestServer server;
  ServeSmallSite(server);
  for (const Case& c : cases) {
    // A fresh folder for each case, so no files or stderr.txt are left over from the case before.
    TempDir dir;
    const CliResult result = RunCli({"-o", dir.Folder() + "index.html", server.Url(c.page)}, dir);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.page;
    // `regex_match` must cover the whole of standard error, so the summary has to be the only
    // thing written there, ended by exactly one line feed.
    EXPECT_TRUE(std::regex_match(result.err, std::regex(SummaryPattern(c.saved, c.failed) + "\n")))
        << c.page << ": " << result.err;
    // The completion line is on standard output in every case, even when the page itself failed.
    EXPECT_NE(result.out.find("#运行完成！"), std::string::npos) << c.page;
  }
}

// With --quiet, standard output stays empty, yet the image b.png is still saved, which shows that
// the run itself went ahead.
TEST(Cli, QuietDropsTheStatusLinesButNotTheSummary) {
  TempDir dir;
  TestServer server;
  ServeSmallSite(server);
  const CliResult result =
      RunCli({"--quiet", "-o", dir.Folder() + "index.html", server.Url("/broken.html")}, dir);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(std::regex_match(result.err, std::regex(SummaryPattern(3, 1) + "\n"))) << result.err;
  EXPECT_EQ(ReadFileBytes(dir.path() / "images/b.png"), "PNG");
}

// Here -q is given and standard error is a terminal; the progress counts seen below appear only in
// that setting.
TEST(Cli, OnATerminalAProgressCountStaysOnOneLine) {
  TempDir dir;
  TestServer server;
  ServeSmallSite(server);
  int exitCode = -1;
  const std::string shown = RunCliOnTerminal(
      {"-q", "-o", dir.Folder() + "index.html", server.Url("/broken.html")}, exitCode);
  EXPECT_EQ(exitCode, 3);
  // Each count is drawn over the previous one; the summary replaces the last and ends the line
  // (the terminal turns "\n" into CR LF).
  const std::string clear = "\r\x1b[K";
  EXPECT_NE(shown.find(clear + "已保存 1 个文件，失败 0 个"), std::string::npos) << shown;
  // The final count is followed by another clear, which shows that the summary was drawn over it
  // rather than on a new line.
  EXPECT_NE(shown.find(clear + "已保存 3 个文件，失败 1 个" + clear), std::string::npos) << shown;
  EXPECT_TRUE(
      std::regex_search(shown, std::regex(clear.substr(1) + SummaryPattern(3, 1) + "\r\n$")))
      << shown;
  // The first line feed found is the last byte, so the whole output is one line.
  EXPECT_EQ(shown.find('\n'), shown.size() - 1) << "one line only: " << shown;
}

// Ending in "/" or naming an existing folder both mean index.html inside that folder; any other
// name is the page's own path. Missing parent folders are created in both cases.
TEST(Cli, OutputFolderMeansIndexHtmlInItAndTheMappingLogGoesBesideThePage) {
  struct Case {
    const char* output;
    bool folderExists;
    const char* page;
  };
  const Case cases[] = {
      {"new/", false, "new/index.html"},   {"new/deeper/", false, "new/deeper/index.html"},
      {"there", true, "there/index.html"}, {"there/", true, "there/index.html"},
      {"page.html", false, "page.html"},   {"sub/page.html", false, "sub/page.html"},
  };
  TestServer server;
  ServeSmallSite(server);
  for (const Case& c : cases) {
    TempDir dir;
    // "there" without a slash is treated as a folder only because it already exists here.
    if (c.folderExists) std::filesystem::create_directories(dir.path() / "there");
    const CliResult result =
        RunCli({"-m", "-o", dir.Folder() + c.output, server.Url("/index.html")}, dir);
    EXPECT_EQ(result.exitCode, 0) << c.output << ": " << result.err;
    const std::filesystem::path page = dir.path() / c.page;
    // The saved page points at its image by the relative path images/b.png, and the stylesheet is
    // saved in css/ beside the page, wherever the page itself went.
    EXPECT_NE(ReadFileBytes(page).find("images/b.png"), std::string::npos) << c.output;
    EXPECT_EQ(ReadFileBytes(page.parent_path() / "css/a.css"), "p { color: red }") << c.output;
    const std::string log = ReadFileBytes(page.parent_path() / "对应日志.txt");
    // With -m, 对应日志.txt is written beside the page and names the page's full path after "保存地址：".
    EXPECT_NE(log.find("保存地址：" + page.string()), std::string::npos) << c.output << ": " << log;
  }
}

// zandrel-cli started in the background, standard output and error going to files.
class BackgroundCli {
 public:
  // Starts the program directly with posix_spawn, with no shell: standard input is /dev/null, and
  // standard output and standard error are truncated files in `dir`. The test's own environment is
  // passed unchanged. If spawning fails, `pid_` becomes -1 and `Started()` returns false.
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
  // A child that WaitForExit has not reaped is killed and then reaped, so a test that stops on a
  // failed assertion leaves no program running behind it.
  ~BackgroundCli() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  // The file is read afresh on each call, so a test can poll the output while the program is still
  // running.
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
  // 3000 checks with 10 ms between them give the 30 s limit. The condition is checked before the
  // first sleep, so a condition that already holds returns at once.
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The names in a folder and below it ("css/", "css/a.css"), sorted; folders end in "/".
std::vector<std::string> EntriesOf(const std::filesystem::path& root) {
  // For example, a root holding css/a.css gives {"css/", "css/a.css"}. Sorting makes the result
  // independent of the order in which the directory is iterated.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = entry.path().lexically_relative(root).string();
    if (entry.is_directory()) name += "/";
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool HasTemporaryFile(const std::filesystem::path& root) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.path().string().ends_with(".zandrel-part")) return true;
  return false;
}

// SIGINT or SIGTERM while a server drips an image 2 bytes a second: the run stops at once,
// rewrites what it saved, leaves no temporary file and exits with 130.
TEST(Cli, SignalStopsTheRunAndExitsWith130) {
  // One case with 8 jobs and one with a single job, so the stop is checked both with parallel and
  // with sequential downloads.
  const struct {
    int signal;
    const char* jobs;
  } kCases[] = {{SIGINT, "8"}, {SIGTERM, "1"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + ", jobs " + c.jobs);
    TempDir dir;
    TestServer server;
    RawServer drip([](RawConnection& connection) { Drip(connection); });
    // The slow image is named by an absolute address on a second server, so the page mixes two
    // hosts.
    const std::string slow = drip.Url("/slow.gif");
    server.Serve("/d/index.html",
                 "<img src=\"a.gif\"><img src=\"" + slow + "\"><img src=\"c.gif\">", "text/html");
    server.Serve("/d/a.gif", "GIF89a-a");
    server.Serve("/d/c.gif", "GIF89a-c");
    const std::string page = dir.Folder() + "save/index.html";
    BackgroundCli cli({"-j", c.jobs, "-o", page, server.Url("/d/index.html")}, dir);
    ASSERT_TRUE(cli.Started());
    // Waits until a.gif has been reported done and the slow server has received exactly one
    // request, so the signal arrives while slow.gif is being fetched.
    ASSERT_TRUE(Eventually([&] {
      return drip.RequestHeads().size() == 1 &&
             cli.Out().find("a.gif 下载完成！") != std::string::npos;
    })) << cli.Out();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the drip is under way

    const auto start = std::chrono::steady_clock::now();
    cli.Signal(c.signal);
    // The 10 s limit only keeps a hung run from stalling the test; the run must in fact stop
    // within 1 s of the signal.
    const int status = cli.WaitForExit(std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - start;

    // 130 is a normal exit status, not 1000 plus a signal number, so the program caught the signal
    // and exited on its own.
    EXPECT_EQ(status, 130) << cli.Err();
    EXPECT_LT(took, std::chrono::seconds(1));
    const std::string out = cli.Out();
    // The stop line must come directly before the completion line, each on a line of its own.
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

// A signal during a list stops the page under way, copies no page after it, and still ends
// with the total line; the exit status is 130 whatever the pages before it gave.
TEST(Cli, SignalEndsAList) {
  // The list has three pages. The second one waits on the slow image, so the signal arrives while
  // the second page is under way.
  TempDir dir;
  TestServer server;
  RawServer drip([](RawConnection& connection) { Drip(connection); });
  server.Serve("/first.html", "<p>first</p>", "text/html");
  server.Serve("/d/index.html", "<img src=\"" + drip.Url("/slow.gif") + "\">", "text/html");
  server.Serve("/after.html", "<p>after</p>", "text/html");
  WriteFileBytes(dir.path() / "list.txt", server.Url("/first.html") + "\n" +
                                              server.Url("/d/index.html") + "\n" +
                                              server.Url("/after.html") + "\n");
  BackgroundCli cli({"-q", "-i", dir.Folder() + "list.txt", "-o", dir.Folder() + "copies"}, dir);
  ASSERT_TRUE(cli.Started());
  // One request to the slow server means the second page has reached its image.
  ASSERT_TRUE(Eventually([&] { return drip.RequestHeads().size() == 1; })) << cli.Err();
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.WaitForExit(std::chrono::seconds(10)), 130) << cli.Err();
  // No request for the third page shows that the list stopped after the page that was under way.
  EXPECT_EQ(server.CountOf("/after.html"), 0u);
  const std::string err = cli.Err();
  // The total counts the first page and the interrupted one, with none unsaved, and it must be the
  // last line of standard error.
  EXPECT_TRUE(std::regex_search(
      err, std::regex("\n合计 2 个网页（未能保存 0 个）：保存 2 个文件，失败 [0-9]+ 个，用时 "
                      "[0-9]+\\.[0-9] 秒\n$")))
      << err;
}

// Both runs write to the same page path in the same folder, so the second run overwrites the first
// one's files.
TEST(Cli, RunLimitsComeFromTheCommandLine) {
  TempDir dir;
  TestServer server;
  server.Serve("/index.html", "<img src=\"a.gif\"><img src=\"b.gif\">", "text/html");
  server.Serve("/a.gif", std::string(600, 'a'));
  server.Serve("/b.gif", std::string(600, 'b'));
  const std::string page = dir.Folder() + "index.html";
  const CliResult files = RunCli({"--max-files", "2", "-o", page, server.Url("/index.html")}, dir);
  // The page and a.gif use up a limit of two files, so b.gif, the third file, is refused.
  EXPECT_NE(files.out.find("/b.gif 下载失败！（超过本次运行的文件数上限 2）"), std::string::npos)
      << files.out;
  // 1k means 1024 bytes. The page (about 36 bytes) plus a.gif (600) come to about 636 bytes, and
  // adding b.gif's 600 would pass 1024, so b.gif is refused.
  const CliResult bytes = RunCli({"--max-bytes", "1k", "-o", page, server.Url("/index.html")}, dir);
  EXPECT_NE(bytes.out.find("/b.gif 下载失败！（超过本次运行的字节数上限 1 KiB）"),
            std::string::npos)
      << bytes.out;
}

TEST(Cli, RefusesAnEmptyAddress) {
  TempDir dir;
  // Each of these addresses must be treated as empty, including one with no host and ones made
  // only of whitespace; `address` is a copy of each literal.
  for (const std::string address : {"http://", "  ", "", "\xE3\x80\x80http://\xE3\x80\x80"}) {
    const CliResult result = RunCli({"-o", dir.Folder() + "index.html", address}, dir);
    EXPECT_EQ(result.exitCode, 2) << address;
    EXPECT_EQ(result.err, "请输入欲下载的网页地址！\n") << address;
    EXPECT_EQ(result.out, "");
  }
}

TEST(Cli, UsageErrorsAndHelp) {
  TempDir dir;
  // list.txt holds one address. empty.txt holds only a comment and a blank line, so it gives an
  // empty list, which the cases below expect to be refused.
  WriteFileBytes(dir.path() / "list.txt", "http://x/\n");
  WriteFileBytes(dir.path() / "empty.txt", "# nothing but a comment\n\n");
  // Each is refused with one line on standard error that names the fault, and nothing is run.
  const std::vector<std::vector<std::string>> refused = {
      {"--bogus", "http://x/"},
      {"http://x/", "-o"},
      {"--quiet=yes", "http://x/"},
      {"--header", "no colon", "http://x/"},
      {"--header", "Two Words: v", "http://x/"},
      {"--header", "X-A: 1\r\nX-B: 2", "http://x/"},
      {"-U", "agent\nX-Evil: 1", "http://x/"},
      {"--timeout", "0", "http://x/"},
      {"--tries", "many", "http://x/"},
      {"-i", dir.Folder() + "missing.txt"},
      {"-i", dir.Folder()},
      {"-i", dir.Folder() + "empty.txt"},
      {"-i", dir.Folder() + "list.txt", "http://x/"},
      {"-i", dir.Folder() + "list.txt", "--source", dir.Folder() + "list.txt"},
  };
  for (const auto& args : refused) {
    const CliResult result = RunCli(args, dir);
    // The first and last arguments together are enough to tell the cases apart in a failure
    // message.
    EXPECT_EQ(result.exitCode, 2) << args.front() << " " << args.back();
    // The whole of standard error must be a single line that starts with the program's name.
    EXPECT_TRUE(std::regex_match(result.err, std::regex("zandrel-cli: [^\n]+\n")))
        << args.front() << ": " << result.err;
    EXPECT_EQ(result.out, "");
  }
  // These cases check only the exit status, not the wording of the message.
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
  // The help text must mention these options and the line for exit status 3.
  for (const char* documented : {"--layout", "--quiet", "3  网页已保存，但有文件下载失败"})
    EXPECT_NE(help.out.find(documented), std::string::npos) << documented;
  const CliResult version = RunCli({"--version"}, dir);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "zandrel-cli v20130317\n");
}

TEST(Cli, PrintsTheStatusLinesWithLineFeedsAndCreatesTheOutputFolder) {
  TempDir dir;
  TestServer server;
  server.Serve("/index.html", "<p>hello</p>", "text/html");
  const std::string page = dir.Folder() + "new/deeper/index.html";
  const CliResult result = RunCli({"-o", page, server.Url("/index.html")}, dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // `rfind(text, 0) == 0` holds only when the output starts with `text`.
  EXPECT_EQ(
      result.out.rfind("程序开始运行...\n#开始下载网页： " + server.Url("/index.html") + "\n", 0),
      0u)
      << result.out;
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  // The completion line is followed by two empty lines.
  EXPECT_NE(result.out.find("#运行完成！\n\n\n"), std::string::npos);
  // A page without files of its own leaves no type folder beside it.
  EXPECT_EQ(EntriesOf(dir.path() / "new/deeper"), std::vector<std::string>{"index.html"});
  // The page was rewritten (CR LF) after it was saved.
  EXPECT_EQ(ReadFileBytes(page), "<p>hello</p>");
}

TEST(Cli, AFailedPageExitsWithOne) {
  TempDir dir;
  TestServer server;
  const CliResult result = RunCli({"-o", dir.Folder() + "index.html", server.Url("/nope")}, dir);
  EXPECT_EQ(result.exitCode, 1);
  // A 404 for the page itself is reported with its HTTP status.
  EXPECT_NE(result.out.find(" 失败！（HTTP 404）"), std::string::npos);
}

TEST(Cli, SourceFileIsTheCapturedPage) {
  TempDir dir;
  TestServer server;
  // The captured page declares its own charset, and the saved page must hold exactly the bytes
  // expected below, not the file's bytes as written.
  WriteFileBytes(dir.path() / "captured.html", "<meta charset=\"gb2312\"><p>中文</p>");
  const std::string page = dir.Folder() + "index.html";
  const CliResult result =
      RunCli({"--source", dir.Folder() + "captured.html", "-o", page, server.Url("/p.html")}, dir);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(page), "<meta charset=\"gb2312\"><p>\xD6\xD0\xCE\xC4</p>");
  // The server was never asked for the page, so --source fully replaces fetching it.
  EXPECT_EQ(server.CountOf("/p.html"), 0u);
}

// The user agent and the extra headers of the command line go with every request of the run.
TEST(Cli, TheAgentAndHeadersGoWithEveryRequest) {
  TempDir dir;
  TestServer server;
  ServeSmallSite(server);
  // Both forms, `--header X` and `--header=X`, are accepted.
  const CliResult given = RunCli({"-U", "Zandrel-Test/1.0 (X11)", "--header", "X-Copy: yes",
                                  "--header=Referer: http://ref.example/", "-o",
                                  dir.Folder() + "given/", server.Url("/index.html")},
                                 dir);
  EXPECT_EQ(given.exitCode, 0) << given.err;
  const std::vector<RecordedRequest> requests = server.Requests();
  // Three requests: the page, its stylesheet and its image.
  ASSERT_EQ(requests.size(), 3u);
  for (const RecordedRequest& request : requests) {
    EXPECT_EQ(request.Header("User-Agent"), "Zandrel-Test/1.0 (X11)") << request.target;
    EXPECT_EQ(request.Header("X-Copy"), "yes") << request.target;
    EXPECT_EQ(request.Header("Referer"), "http://ref.example/") << request.target;
  }

  // The recorded requests are cleared, so the second check sees only the second run's requests.
  server.ClearRequests();
  EXPECT_EQ(RunCli({"-o", dir.Folder() + "plain/", server.Url("/index.html")}, dir).exitCode, 0);
  for (const RecordedRequest& request : server.Requests()) {
    // Without -U, this fixed agent string is sent.
    EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_FALSE(request.HasHeader("X-Copy"));
  }
}

// The proxy that http_proxy names receives every request of the run; with --no-proxy none.
TEST(Cli, TheEnvironmentsProxyIsUsedUnlessNoProxyIsGiven) {
  TestServer server;
  ServeSmallSite(server);
  ForwardProxy proxy;
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "--no-proxy" : "http_proxy");
    TempDir dir;
    std::vector<std::string> args = {"-o", dir.Folder() + "copy/", server.Url("/index.html")};
    if (direct) args.insert(args.begin(), "--no-proxy");
    // The proxy is shared by both runs, so only the request lines added after `before` belong to
    // this run.
    const size_t before = proxy.RequestLines().size();
    const CliResult result = RunCli(args, dir, WithProxyVariable("http_proxy=" + proxy.Url()));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFileBytes(dir.path() / "copy/images/b.png"), "PNG");
    const std::vector<std::string> lines = proxy.RequestLines();
    std::vector<std::string> seen(lines.begin() + static_cast<long>(before), lines.end());
    // Sorted, because the order in which the files are fetched is not fixed.
    std::sort(seen.begin(), seen.end());
    if (direct) {
      EXPECT_TRUE(seen.empty());
    } else {
      // Through the proxy, each request line carries the full address and HTTP/1.0.
      EXPECT_EQ(seen, (std::vector<std::string>{"GET " + server.Url("/a.css") + " HTTP/1.0",
                                                "GET " + server.Url("/b.png") + " HTTP/1.0",
                                                "GET " + server.Url("/index.html") + " HTTP/1.0"}));
    }
  }
}

// The server's host and port as a folder name: "127.0.0.1_PORT".
std::string HostFolderOf(const TestServer& server) {
  std::string host = server.Url("");
  host = host.substr(host.find("://") + 3);
  std::replace(host.begin(), host.end(), ':', '_');
  return host;
}

std::string RegexQuoted(const std::string& text) {
  // Puts a backslash before every regex special character, since `$&` is the matched character;
  // for example, "a.b?" becomes "a\.b\?". This lets an address's dots and slashes match only
  // themselves.
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Without -o the copy goes into a folder named after the page's host, and it holds no folder
// without a file: no unused type folder, none whose every file failed. A page that cannot be
// fetched leaves nothing.
TEST(Cli, WithoutOutputTheCopyGoesIntoAFolderNamedAfterTheHost) {
  TempDir dir;
  TestServer server;
  ServeSmallSite(server);
  // The stylesheet is saved but the only image fails, so the copy has css/ but no images/ folder,
  // and the exit status is 3.
  server.Serve("/lone.html", "<link rel=\"stylesheet\" href=\"a.css\"><img src=\"gone.png\">",
               "text/html");
  std::filesystem::create_directories(dir.path() / "work");
  const CliResult result =
      RunCli({"-m", server.Url("/lone.html")}, dir, RunningIn(dir.Folder() + "work"));
  EXPECT_EQ(result.exitCode, 3) << result.err;
  const std::string host = HostFolderOf(server);
  EXPECT_EQ(EntriesOf(dir.path() / "work"),
            (std::vector<std::string>{host + "/", host + "/css/", host + "/css/a.css",
                                      host + "/index.html", host + "/对应日志.txt"}));

  std::filesystem::create_directories(dir.path() / "other");
  const CliResult missing =
      RunCli({server.Url("/nope.html")}, dir, RunningIn(dir.Folder() + "other"));
  EXPECT_EQ(missing.exitCode, 1);
  // The failed page leaves not even a host folder behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "other"));
}

// -i: each page of the list into a folder of its own under -o, a line per page and the total
// on standard error, and the worst exit status of the pages.
TEST(Cli, AListCopiesEachPageIntoItsOwnFolder) {
  TestServer server;
  ServeSmallSite(server);
  const std::string host = HostFolderOf(server);
  for (const bool fromStdin : {false, true}) {
    SCOPED_TRACE(fromStdin ? "standard input" : "a file");
    TempDir dir;
    // The list mixes a comment, a blank line, a CR LF ending, leading spaces and a last line
    // without a line feed; all three addresses must still be read.
    const std::string list = "# pages to copy\n\n" + server.Url("/index.html") + "\r\n  " +
                             server.Url("/nope.html") + "\n" + server.Url("/broken.html");
    // "-" makes -i read the list from standard input.
    std::string listFile = "-";
    if (!fromStdin) {
      listFile = dir.Folder() + "list.txt";
      WriteFileBytes(listFile, list);
    }
    const CliResult result = RunCli({"-q", "-i", listFile, "--output=" + dir.Folder() + "copies"},
                                    dir, FedWith(fromStdin ? list : ""));
    EXPECT_EQ(result.exitCode, 1);
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "copies"))
      folders.push_back(entry.path().filename().string());
    std::sort(folders.begin(), folders.end());
    // Each folder is named after the host and the page's file name; the missing page gets no
    // folder.
    EXPECT_EQ(folders, (std::vector<std::string>{host + "_broken.html", host + "_index.html"}));
    EXPECT_EQ(ReadFileBytes(dir.path() / "copies" / (host + "_index.html") / "images/b.png"),
              "PNG");
    // Addresses are regex-quoted and the counts add up: 3+0+3 files saved and 0+1+1 failed across
    // the three pages.
    const std::string expected =
        "网页 " + RegexQuoted(server.Url("/index.html")) + "：" + SummaryPattern(3, 0) + "\n" +
        "网页 " + RegexQuoted(server.Url("/nope.html")) + "：" + SummaryPattern(0, 1) + "\n" +
        "网页 " + RegexQuoted(server.Url("/broken.html")) + "：" + SummaryPattern(3, 1) + "\n" +
        "合计 3 个网页（未能保存 1 个）：" + SummaryPattern(6, 2) + "\n";
    EXPECT_TRUE(std::regex_match(result.err, std::regex(expected))) << result.err;
  }

  // The worst page decides: a failed page over missing files over a whole copy.
  const struct {
    std::vector<const char*> pages;
    int exitCode;
  } ranks[] = {{{"/index.html"}, 0},
               {{"/broken.html", "/index.html"}, 3},
               {{"/nope.html", "/broken.html"}, 1}};
  for (const auto& rank : ranks) {
    TempDir dir;
    std::string list;
    for (const char* page : rank.pages) list += server.Url(page) + "\n";
    const CliResult result = RunCli({"-q", "-i", "-", "-o", dir.Folder()}, dir, FedWith(list));
    EXPECT_EQ(result.exitCode, rank.exitCode) << list;
  }
}

// The options --help lists are the options of the manual page, the completion and the README.
TEST(Cli, HelpManPageCompletionAndReadmeAgree) {
  TempDir dir;
  const CliResult help = RunCli({"--help"}, dir);
  ASSERT_EQ(help.exitCode, 0);
  std::vector<std::string> options;
  // Matches a help line that starts with spaces and gives an optional short option ("-o, ")
  // followed by a long one; both are collected.
  const std::regex optionLine(R"((?:^|\n) +(?:(-[A-Za-z]), )?(--[a-z][a-z-]*))");
  for (std::sregex_iterator it(help.out.begin(), help.out.end(), optionLine), end; it != end;
       ++it) {
    if ((*it)[1].matched) options.push_back((*it)[1]);
    options.push_back((*it)[2]);
  }
  // At least 20 options guards against a regex that silently matches too little.
  ASSERT_GE(options.size(), 20u) << help.out;
  const std::string source = ZANDREL_SOURCE_DIR;
  const std::string man = ReadFileBytes(source + "/data/man/zandrel-cli.1");
  const std::string completion = ReadFileBytes(source + "/data/completion/zandrel-cli");
  const std::string readme = ReadFileBytes(source + "/README.md");
  for (const std::string& option : options) {
    // The manual writes each "-" of an option as "\-".
    const std::string inMan = std::regex_replace(option, std::regex("-"), "\\-");
    EXPECT_NE(man.find(inMan), std::string::npos) << "manual: " << option;
    // In the completion, an option must stand after whitespace and before whitespace or a quote;
    // in the README, before whitespace, a comma or '='.
    EXPECT_TRUE(std::regex_search(completion, std::regex("\\s" + option + "(\\s|\")")))
        << "completion: " << option;
    EXPECT_TRUE(std::regex_search(readme, std::regex("\\s" + option + "[\\s,=]")))
        << "README: " << option;
  }
  // And the completion offers nothing that --help does not know.
  const std::regex offered(R"(\s(--?[A-Za-z][a-z-]*))");
  const std::string listStart = "compgen -W \"";
  // The word list is the `compgen -W "` string that starts with -o; it is taken up to the next
  // quote.
  const size_t list = completion.find(listStart + "-o");
  ASSERT_NE(list, std::string::npos);
  const size_t first = list + listStart.size();
  // A leading space lets the first word match the `\s` at the start of `offered`.
  const std::string words = " " + completion.substr(first, completion.find('"', first) - first);
  for (std::sregex_iterator it(words.begin(), words.end(), offered), end; it != end; ++it)
    EXPECT_NE(std::find(options.begin(), options.end(), (*it)[1].str()), options.end()) << (*it)[1];
}

}  // namespace
}  // namespace zandrel::testing
