/*
 * Runs the companion program once per render as a child in a process group of its own. The request
 * goes over a socket pair to its standard input, and the reply is read from a pipe on its standard
 * output until end of file, then decoded. A stop_callback wakes the wait by writing into a shared
 * non-blocking pipe. A deadline of the request timeout plus kScrollBound plus the grace bounds the
 * wait. Every way out after a successful spawn kills the group and reaps the child.
 */
#include "app/companion_renderer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "app/render_wire.h"
#include "run/file_error.h"

// Passed to posix_spawn so the companion gets the run's environment.
extern char** environ;

namespace zandrel {

namespace {

// A result larger than this is not a result.
constexpr size_t kMaxResultBytes = size_t{512} * 1024 * 1024;

// The scroll through the page after its load (the companion's own bound).
constexpr std::chrono::seconds kScrollBound{10};

// Owns one descriptor, with -1 for none. It can be neither copied nor moved, so each descriptor is
// closed exactly once.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The pipe the stop request writes to, to wake the wait for the companion. Shared with the
// callback, so that it stays open while a callback may still run.
struct WakePipe {
  Descriptor read;
  Descriptor write;
};

RenderResult Failed(RenderError::Kind kind, std::string detail = {}) {
  return Failure(RenderError{kind, std::move(detail)});
}

// Ends the companion and everything it started, and collects its exit.
void EndGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  int status = 0;
  // SIGKILL goes to the process group whose id is pid, which the spawn attributes set up. waitpid
  // is retried on EINTR so the child is always reaped.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool SendAll(int fd, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE. A send that returns 0
    // or fails with anything but EINTR gives false.
    const ssize_t sent = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += static_cast<size_t>(sent);
  }
  return true;
}

bool IsExecutable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

CompanionRenderer::CompanionRenderer(std::string program, std::chrono::seconds grace)
    : program_(std::move(program)), grace_(grace) {}

RenderResult CompanionRenderer::Render(const RenderRequest& request, std::stop_token stop) {
  using Clock = std::chrono::steady_clock;
  if (stop.stop_requested()) return Failed(RenderError::Kind::Stopped);
  if (program_.empty() || !IsExecutable(program_))
    return Failed(RenderError::Kind::NoCompanion, kCompanionName);

  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int wake[2] = {-1, -1};
  // Close-on-exec keeps every end of ours out of the companion, which holds only the copies dup2
  // puts on its standard input and output. An inherited end of ours would keep it from ever seeing
  // the end of its request.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
    return Failed(RenderError::Kind::NoBrowser);
  }
  // Each end is wrapped at once, so any early return closes what has been opened so far.
  Descriptor inputOurs(input[0]), inputTheirs(input[1]);
  if (::pipe2(output, O_CLOEXEC) != 0) return Failed(RenderError::Kind::NoBrowser);
  Descriptor outputOurs(output[0]), outputTheirs(output[1]);
  // Non-blocking, so the write in the stop callback can never block, even when the pipe is full.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return Failed(RenderError::Kind::NoBrowser);
  auto wakePipe = std::make_shared<WakePipe>();
  wakePipe->read.Reset(wake[0]);
  wakePipe->write.Reset(wake[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputTheirs.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outputTheirs.get(), STDOUT_FILENO);
  // The browser's own reports are not the run's.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of 0 makes the child lead a new group with its own pid, which EndGroup relies
  // on. The empty mask and the defaults for these signals keep the run's blocked or ignored
  // signals from reaching the child.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);

  // The argument vector needs a writable char*, hence the copy.
  std::vector<char> programText(program_.begin(), program_.end());
  programText.push_back('\0');
  char* arguments[] = {programText.data(), nullptr};
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, program_.c_str(), &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child's ends are closed here; while outputTheirs stayed open, the read below would never
  // see end of file.
  inputTheirs.Close();
  outputTheirs.Close();
  // posix_spawn returns its error number instead of setting errno.
  if (spawned != 0) {
    // The system's reason in the run's own words (the program could not be found or run).
    return Failed(RenderError::Kind::NoBrowser,
                  FileErrorText(FileErrorFromErrno(spawned, program_)));
  }

  const auto started = Clock::now();
  // Example: a 30 s timeout with the default grace gives 30 + 10 + 60 = 100 s from the start.
  const auto deadline = started + request.timeout + kScrollBound + grace_;
  // If a stop was already requested, the callback runs at once in this constructor. Otherwise it
  // may run later on the stopping thread. Its single byte only makes poll return early.
  const std::stop_callback wakeOnStop(stop, [wakePipe] {
    const char byte = 's';
    [[maybe_unused]] const ssize_t put = ::write(wakePipe->write.get(), &byte, 1);
  });

  // The companion reads its whole request before it starts the browser.
  const bool sent = SendAll(inputOurs.get(), EncodeRenderRequest(request));
  // Closing our end tells the companion that its request is complete.
  inputOurs.Close();
  if (!sent) {
    EndGroup(pid);
    return Failed(RenderError::Kind::NoBrowser);
  }

  std::string reply;
  char buffer[65536];
  while (true) {
    if (stop.stop_requested()) {
      EndGroup(pid);
      return Failed(RenderError::Kind::Stopped);
    }
    // Waits at most 1000 ms at a time, and both the stop and the deadline are checked again on
    // every turn.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      EndGroup(pid);
      return Failed(RenderError::Kind::Overdue);
    }
    pollfd watched[2] = {{outputOurs.get(), POLLIN, 0}, {wakePipe->read.get(), POLLIN, 0}};
    const int ready = ::poll(watched, 2, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) {
      EndGroup(pid);
      return Failed(RenderError::Kind::NoBrowser);
    }
    // POLLHUP and POLLERR lead to a read too, so the end of the companion's output is seen as end
    // of file.
    if (ready <= 0 || !(watched[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t got = ::read(outputOurs.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // End of file, or a read error, ends the loop and leaves the collected reply to be decoded.
    if (got <= 0) break;
    reply.append(buffer, static_cast<size_t>(got));
    // The size is checked after appending, so the reply can exceed the bound by at most one buffer
    // before the companion is ended.
    if (reply.size() > kMaxResultBytes) {
      EndGroup(pid);
      return Failed(RenderError::Kind::AnswerTooLarge);
    }
  }
  // The group is ended on the normal path as well, to end anything the companion left behind and
  // to reap it.
  EndGroup(pid);
  auto result = DecodeRenderResult(reply);
  if (!result) return Failed(RenderError::Kind::CompanionFailed);
  return *result;
}

std::string FindCompanion(const std::string& executableFolder) {
  if (executableFolder.empty()) return {};
  // The folder is concatenated as it is because it ends in "/". The first executable candidate
  // wins.
  for (const std::string& candidate : {executableFolder + kCompanionName,
                                       executableFolder + "../libexec/zandrel/" + kCompanionName}) {
    if (IsExecutable(candidate)) return candidate;
  }
  return {};
}

}  // namespace zandrel
