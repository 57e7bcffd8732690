// Overlapping downloads: a Fetcher that starts announced addresses early, several
// at once, on worker threads that each own a CurlFetcher (one easy handle per worker).
//
// - Prefetch(addresses) queues the addresses, in the given order, behind those queued before.
//   Up to `jobs` transfers run at once, and at most `maxPerHost` to one host (scheme, host and
//   port of the address as given; a redirect to another host still counts for the first).
// - Fetch(address) returns the result: at once when it is held, after waiting when it is in
//   flight; a queued address moves to the front of the queue, and an address that was never
//   queued is queued at the front, so what the run waits for always starts next.
// - Hint(addresses) queues addresses that may be asked for later, behind the others, without
//   holding their results for a Fetch: they go to the reuse store when they arrive.
// - Within one fetcher an address is fetched from the network at most once, as long as its
//   bytes are still held (see below); every Fetch of it returns the same result.
// - jobs == 1 is exactly the one-at-a-time CurlFetcher: no threads, Prefetch does nothing, every
//   Fetch is a fresh request made on the calling thread.
//
// Memory: a result is "owed" once for each time its address was passed to Prefetch, and held
// until that many Fetch calls have taken it. After that it moves to a small reuse store (LRU,
// `reuseBytes`), so a second Fetch of the same address (the same file named from two places)
// gets the same bytes without a second request; only when it has been pushed out of that store
// is the address fetched again. Workers stop starting announced addresses while the results held
// for later Fetch calls exceed `maxAheadBytes`; an address a Fetch waits for always starts.
// So the memory in use stays near maxAheadBytes + reuseBytes + the transfers in flight.
//
// Cookies set by a server are kept by the worker that received them, so with jobs > 1 whether a
// later request carries them depends on which worker makes it; given cookies go to every worker.
//
// Threads: Fetch, Prefetch, AddCookie and RequestCancel may be called from any thread. The
// destructor drops the queue, cancels the running transfers and joins the workers. Nothing a
// transfer throws ends a worker: it becomes the failure of that address. When fewer workers can
// be started than asked for, the fetcher runs with those it has (with none, one at a time).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/curl_fetcher.h"

namespace zandrel {

struct ParallelFetcherOptions {
  int jobs = 8;        // transfers at once; 1 = one at a time, without prefetching
  int maxPerHost = 6;  // transfers at once to one scheme://host:port
  std::uint64_t maxAheadBytes = std::uint64_t{64} * 1024 * 1024;
  std::uint64_t reuseBytes = std::uint64_t{32} * 1024 * 1024;
  // Starts a worker thread; the default makes a std::thread. It may throw (as std::thread does
  // when the system has no thread to give); tests make it fail.
  std::function<std::thread(std::function<void()>)> startThread;
};

class ParallelFetcher : public Fetcher {
 public:
  explicit ParallelFetcher(CurlFetcherOptions http = {}, ParallelFetcherOptions parallel = {});
  // The default limits with `jobs` transfers at once.
  ParallelFetcher(CurlFetcherOptions http, int jobs);
  ~ParallelFetcher() override;
  ParallelFetcher(const ParallelFetcher&) = delete;
  ParallelFetcher& operator=(const ParallelFetcher&) = delete;

  FetchResult Fetch(const std::string& address) override;
  void Prefetch(const std::vector<std::string>& addresses) override;
  // Queued like Prefetch, but owed to nobody: the result goes straight to the reuse store.
  void Hint(const std::vector<std::string>& addresses) override;

  // Passed on to every worker's CurlFetcher (see CurlFetcher::AddCookie).
  bool AddCookie(const HttpCookie& cookie);
  bool AddCookieLine(std::string_view line);

  // Any thread: drops the queue, makes the running transfers end soon and every later Fetch
  // fail at once, all with "已取消". Results already held are still handed out.
  void RequestCancel();
  void Cancel() override { RequestCancel(); }

  // Bytes of results held: owed to later Fetch calls, and kept in the reuse store.
  struct Held {
    std::uint64_t owedBytes = 0;
    std::uint64_t reuseBytes = 0;
  };
  Held HeldBytes() const;

  int jobs() const { return jobs_; }

 private:
  enum class State { Queued, Running, Done, Dropped };
  struct Entry {
    const std::string* address = nullptr;  // the key of this entry in entries_
    std::string host;                      // HostKeyOf(address)
    State state = State::Queued;
    int owed = 0;                       // Prefetch mentions not yet taken by Fetch
    int waiters = 0;                    // Fetch calls waiting for (or taking) this entry
    std::optional<FetchResult> result;  // while Done
    bool counted = false;               // result counted in owedBytes_
    bool inReuse = false;               // result in the reuse store
    std::list<Entry*>::iterator reusePosition;
  };

  void WorkerLoop(CurlFetcher& fetcher);
  // Starts the workers; with none, makes the fetcher that works one at a time.
  void StartWorkers(const CurlFetcherOptions& http);
  Entry& EntryFor(const std::string& address);
  // The first queued entry a worker may start now; queue_.end() when none.
  std::deque<Entry*>::iterator NextStartable();
  // Moves a Done entry between the owed count and the reuse store after owed/waiters changed.
  void Settle(Entry& entry);
  void Uncount(Entry& entry);
  void TrimReuse();

  int jobs_;  // the workers started (1 = one at a time)
  const ParallelFetcherOptions parallel_;
  std::unique_ptr<CurlFetcher> direct_;                 // jobs == 1
  std::vector<std::unique_ptr<CurlFetcher>> fetchers_;  // one per worker
  std::vector<std::thread> workers_;

  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable resultReady_;
  bool stopping_ = false;   // the destructor runs: waiting Fetch calls give up
  bool cancelled_ = false;  // RequestCancel: nothing new starts
  std::unordered_map<std::string, Entry> entries_;
  std::deque<Entry*> queue_;  // the entries in state Queued, in start order
  std::map<std::string, int> runningPerHost_;
  std::list<Entry*> reuseOrder_;  // least recently used first
  std::uint64_t owedBytes_ = 0;
  std::uint64_t reuseBytes_ = 0;
};

// The address with the "./" and "../" segments of its path resolved, as the request sends it: the
// key under which a result is kept, so "/css/../img/a.gif" and "/img/a.gif" are fetched once.
std::string RequestKeyOf(std::string_view address);

// "scheme://host:port" of an address, lower-cased, with the default port filled in; the key of
// the per-host limit.
std::string HostKeyOf(std::string_view address);

}  // namespace zandrel
