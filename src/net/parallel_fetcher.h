// Overlapping downloads: a Fetcher that starts announced addresses early, several at once, on
// worker threads that each own a CurlFetcher (one transfer per worker). MakeFetcher makes one for
// more than one job; one at a time is a plain CurlFetcher. Workers start as work comes: the first
// with the fetcher; more, up to `jobs`, once the server is found slow (a transfer has taken
// `rampDelay`) and whenever more addresses wait than workers are free to take them. A server
// that answers at once is served by one worker, beside the thread that scans what it fetched:
// there more threads only compete for the processor with each other and with the server.
//
// - Prefetch(addresses) queues the addresses, in the given order, behind those queued before;
//   PrefetchFirst(addresses) ahead of them.
//   Up to `jobs` transfers run at once, and at most `maxPerHost` to one host (scheme, host and
//   port of the address as given; a redirect to another host still counts for the first).
// - Fetch(address) returns the result: at once when it is held, after waiting when it is in
//   flight; a queued address moves to the front of the queue, and an address that was never
//   queued is queued at the front, so what the run waits for always starts next.
// - An address is fetched from the network once: announcing it again, before or after it was
//   taken, starts nothing. Its result is held until one Fetch takes it, and then let go; the run
//   keeps what it saved on disk, so a Fetch of an address taken before is a new request.
//
// Memory: workers stop starting announced addresses while the results held for later Fetch
// calls exceed `maxAheadBytes`; an address a Fetch waits for always starts. So the memory in use
// stays near maxAheadBytes + the transfers in flight.
//
// Cookies set by a server are kept by the worker that received them, so whether a later request
// carries them depends on which worker makes it; given cookies go to every worker.
//
// Stopping: Cancel(), or the stop request given to the constructor, drops the queue, ends the
// running transfers at once and makes every later Fetch fail at once, all as Cancelled; results
// already held are still handed out.
//
// Threads: Fetch, Prefetch, AddCookie and Cancel may be called from any thread. The destructor
// drops the queue, cancels the running transfers and joins the workers. Nothing a transfer throws
// ends a worker: it becomes the failure of that address. When fewer workers can be started than
// asked for, the fetcher runs with those it has; with none, the constructor throws
// std::system_error. A thread wakes only for work it can take: a worker when an address it may
// start is queued, a Fetch when its own address is done.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/curl_fetcher.h"

namespace zandrel {

// How the workers share the work; their number is the HTTP options' `jobs`.
struct ParallelFetcherOptions {
  int maxPerHost = 6;  // transfers at once to one scheme://host:port
  std::uint64_t maxAheadBytes = std::uint64_t{32} * 1024 * 1024;
  // A transfer that runs this long marks the server slow: from then on workers start for all the
  // addresses waiting, up to `jobs`. Until then one worker fetches.
  std::chrono::milliseconds rampDelay{10};
  // Starts a worker thread; the default makes a std::thread. It may throw (as std::thread does
  // when the system has no thread to give); tests make it fail.
  std::function<std::thread(std::function<void()>)> startThread;
};

class ParallelFetcher : public Fetcher {
 public:
  // A stop of `stop` cancels the fetcher.
  explicit ParallelFetcher(CurlFetcherOptions http = {}, ParallelFetcherOptions parallel = {},
                           std::stop_token stop = {});
  // The default limits with `jobs` transfers at once.
  ParallelFetcher(CurlFetcherOptions http, int jobs);
  ~ParallelFetcher() override;
  ParallelFetcher(const ParallelFetcher&) = delete;
  ParallelFetcher& operator=(const ParallelFetcher&) = delete;

  FetchResult Fetch(const std::string& address) override;
  void Prefetch(const std::vector<std::string>& addresses) override;
  // Queues the addresses never seen before, in the given order, ahead of those queued already.
  void PrefetchFirst(const std::vector<std::string>& addresses) override;
  bool FetchesAhead() const override { return true; }

  // Passed on to every worker's CurlFetcher (see CurlFetcher::AddCookie).
  bool AddCookie(const HttpCookie& cookie);
  bool AddCookieLine(std::string_view line);

  // Any thread: see "Stopping" above.
  void Cancel();

  // Bytes of the results held for later Fetch calls.
  std::uint64_t HeldBytes() const;

  // The workers at most: as asked, or those the system gave once it refused one.
  int jobs() const;

 private:
  // New: never queued. Taken: its result went to a Fetch. Dropped: cancelled before it ran.
  enum class State { New, Queued, Running, Done, Taken, Dropped };
  struct Entry {
    const std::string* address = nullptr;  // the key of this entry in entries_
    std::string host;                      // HostKeyOf(address)
    State state = State::New;
    int waiters = 0;                    // Fetch calls waiting for (or taking) this entry
    std::optional<FetchResult> result;  // while Done
  };

  using Clock = std::chrono::steady_clock;

  void WorkerLoop(CurlFetcher& fetcher, size_t slot);
  // Under mutex_: starts one more worker; false (and no more workers from now on) when the
  // system gives no thread or no fetcher can be made.
  bool StartWorker();
  // Under mutex_: starts workers while more entries are queued than workers are free to take,
  // beyond the first only once the server is found slow (see RampDue).
  void StartWorkersForQueue();
  // Under mutex_: when the server is not known to be slow yet, but work waits for a worker, the
  // time at which the longest-running transfer will have taken rampDelay; nullopt otherwise.
  std::optional<Clock::time_point> RampDue() const;
  // Under mutex_: marks the server slow when a running transfer has taken rampDelay by now.
  void NoteSlowTransfers();
  Entry& EntryFor(const std::string& address);
  // The addresses never seen before, queued in order behind the others or ahead of them.
  void Queue(const std::vector<std::string>& addresses, bool first);
  // The first queued entry a worker may start now; queue_.end() when none.
  std::deque<Entry*>::iterator NextStartable();

  int jobs_ = 0;  // the workers at most; lowered to those started when a thread cannot start
  const ParallelFetcherOptions parallel_;
  // The options of workers yet to start: the given ones and every cookie added since.
  CurlFetcherOptions http_;
  std::vector<std::unique_ptr<CurlFetcher>> fetchers_;  // one per worker
  std::vector<std::thread> workers_;
  size_t freeWorkers_ = 0;  // workers not running a transfer
  // When each worker's running transfer started (by worker), or nullopt while it has none.
  std::vector<std::optional<Clock::time_point>> busySince_;
  bool slow_ = false;  // a transfer took rampDelay: workers start for all the work waiting

  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable resultReady_;
  bool stopping_ = false;   // the destructor runs: waiting Fetch calls give up
  bool cancelled_ = false;  // Cancel: nothing new starts
  std::unordered_map<std::string, Entry> entries_;
  std::deque<Entry*> queue_;  // the entries in state Queued, in start order
  std::map<std::string, int> runningPerHost_;
  std::uint64_t heldBytes_ = 0;
  // Let go first in the destructor: no stop reaches a fetcher being taken apart.
  std::optional<std::stop_callback<std::function<void()>>> stopRegistration_;
};

// The address as its request goes out (see RequestAddressOf): the key under which a result is
// kept, so "/css/../img/a.gif" and "/img/a.gif" are fetched once.
std::string RequestKeyOf(std::string_view address);

// "scheme://host:port" of an address, lower-cased, with the default port filled in; the key of
// the per-host limit.
std::string HostKeyOf(std::string_view address);

}  // namespace zandrel
