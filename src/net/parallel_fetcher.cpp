/*
 * Runs fetches on several worker threads, each with its own CurlFetcher. All of them share one
 * mutex-guarded table of entries, keyed by request address. Prefetch and PrefetchFirst queue
 * addresses ahead of need. Fetch puts its entry at the queue front, waits on resultReady_ until a
 * worker marks it Done, then takes the result out. Workers pick the first startable entry,
 * skipping hosts at maxPerHost, and stop starting unwaited work once held bodies reach
 * maxAheadBytes. One worker starts at first; more start once a transfer has lasted rampDelay.
 */
#include "net/parallel_fetcher.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <vector>

#include "paths/address_parts.h"
#include "paths/request_address.h"
#include "text/ascii.h"

namespace zandrel {

// Two spellings that RequestAddressOf turns into the same text share one entry, so the address is
// fetched once.
std::string RequestKeyOf(std::string_view address) { return RequestAddressOf(address).Text(); }

std::string HostKeyOf(std::string_view address) {
  const AddressParts parts = SplitAddress(address);
  const std::string scheme = parts.scheme.empty() ? "http" : AsciiLower(parts.scheme);
  const std::string_view port = parts.port.empty() ? DefaultPort(scheme) : parts.port;
  return scheme + "://" + AsciiLower(parts.hostName) + ":" + std::string(port);
}

namespace {

// A transfer's result; what it throws is its failure.
FetchResult FetchWithoutThrowing(CurlFetcher& fetcher, const std::string& address) noexcept {
  FetchResult failed;
  try {
    return fetcher.Fetch(address);
  } catch (const std::bad_alloc&) {
    failed.error.kind = FetchError::Kind::OutOfMemory;  // needs no allocation
  } catch (...) {
    try {
      // Building the message allocates and may throw again; the fallback OutOfMemory needs no
      // text.
      failed.error = {FetchError::Kind::Other, 0, "内部错误"};
    } catch (...) {
      failed.error = {FetchError::Kind::OutOfMemory, 0, {}};
    }
  }
  return failed;
}

// A copy of the options with the job count replaced, for the delegating constructor.
CurlFetcherOptions WithJobs(CurlFetcherOptions http, int jobs) {
  http.jobs = jobs;
  return http;
}

}  // namespace

ParallelFetcher::ParallelFetcher(CurlFetcherOptions http, ParallelFetcherOptions parallel,
                                 std::stop_token stop)
    : jobs_(std::max(1, http.jobs)), parallel_(std::move(parallel)), http_(std::move(http)) {
  // The workers learn together which hosts cannot be looked up.
  if (!http_.unresolvedHosts) http_.unresolvedHosts = std::make_shared<UnresolvedHosts>();
  // Registered before any worker starts: should starting them fail, nothing is left running.
  if (stop.stop_possible()) stopRegistration_.emplace(std::move(stop), [this] { Cancel(); });
  // Room for every worker first: a thread that has started is never dropped on the floor.
  fetchers_.reserve(static_cast<size_t>(jobs_));
  workers_.reserve(static_cast<size_t>(jobs_));
  busySince_.reserve(static_cast<size_t>(jobs_));
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the first worker starts here, with mutex_ held as StartWorker expects. If even that one
  // fails, the constructor throws.
  if (!StartWorker()) throw std::system_error(EAGAIN, std::generic_category(), "no worker thread");
}

ParallelFetcher::ParallelFetcher(CurlFetcherOptions http, int jobs)
    : ParallelFetcher(WithJobs(std::move(http), jobs)) {}

// Called with mutex_ held. On failure it pops the fetcher and time slot pushed for the worker that
// did not start, so the three vectors stay equal in length. It also lowers jobs_ to the number of
// running workers, so no later call tries again.
bool ParallelFetcher::StartWorker() {
  try {
    fetchers_.push_back(std::make_unique<CurlFetcher>(http_));
    CurlFetcher* fetcher = fetchers_.back().get();
    // A fetcher made after Cancel is cancelled at once, so it never starts a request.
    if (cancelled_) fetcher->Cancel();
    busySince_.emplace_back();
    const size_t slot = workers_.size();
    auto work = [this, fetcher, slot] { WorkerLoop(*fetcher, slot); };
    workers_.push_back(parallel_.startThread ? parallel_.startThread(work) : std::thread(work));
  } catch (...) {
    if (fetchers_.size() > workers_.size()) fetchers_.pop_back();
    if (busySince_.size() > workers_.size()) busySince_.pop_back();
    jobs_ = std::max<int>(1, static_cast<int>(workers_.size()));
    return false;
  }
  // freeWorkers_ counts the workers not running a transfer; a new worker starts free.
  ++freeWorkers_;
  return true;
}

// Example: jobs_ 4, one busy worker, 3 queued, server slow. Workers start until free workers match
// the queue, so three more start.
void ParallelFetcher::StartWorkersForQueue() {
  // The first worker starts with the fetcher; the others once the server is found slow.
  if (!slow_) NoteSlowTransfers();
  if (!slow_) return;
  while (freeWorkers_ < queue_.size() && static_cast<int>(workers_.size()) < jobs_ &&
         StartWorker()) {
  }
}

// Any transfer that has run for rampDelay or longer marks the server slow; nothing in this file
// clears slow_ again.
void ParallelFetcher::NoteSlowTransfers() {
  const Clock::time_point now = Clock::now();
  for (const auto& since : busySince_) {
    if (since && now - *since >= parallel_.rampDelay) {
      slow_ = true;
      return;
    }
  }
}

// When a waiting Fetch should wake to check for slowness: only while not yet slow, with work
// queued, no free worker and room for more workers. Example: the oldest transfer began at t and
// rampDelay is 2 s, so the wake is at t+2 s.
std::optional<ParallelFetcher::Clock::time_point> ParallelFetcher::RampDue() const {
  if (slow_ || queue_.empty() || freeWorkers_ > 0 || static_cast<int>(workers_.size()) >= jobs_)
    return std::nullopt;
  std::optional<Clock::time_point> oldest;
  for (const auto& since : busySince_)
    if (since && (!oldest || *since < *oldest)) oldest = since;
  if (!oldest) return std::nullopt;
  return *oldest + parallel_.rampDelay;
}

int ParallelFetcher::jobs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_;
}

// Queued entries become Dropped, so their waiters end as Cancelled. Running entries are cut short
// through their fetchers and still end Done, carrying the fetcher's Cancelled error.
void ParallelFetcher::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    for (Entry* entry : queue_) entry->state = State::Dropped;
    queue_.clear();
    for (auto& fetcher : fetchers_) fetcher->Cancel();
  }
  // Notified after the lock is released, so woken waiters do not block on it at once.
  resultReady_.notify_all();
}

ParallelFetcher::~ParallelFetcher() {
  // Removed first, so a stop can no longer call Cancel while the members are being torn down.
  stopRegistration_.reset();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (Entry* entry : queue_) entry->state = State::Dropped;
    queue_.clear();
    for (auto& fetcher : fetchers_) fetcher->Cancel();
  }
  workAvailable_.notify_all();
  resultReady_.notify_all();
  // The fetcher cancels above cut running transfers short, so these joins do not wait for
  // downloads to finish.
  for (std::thread& worker : workers_) worker.join();
}

bool ParallelFetcher::AddCookie(const HttpCookie& cookie) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool added = true;
  // Each fetcher is asked even after one refuses, because the call stands before the &&. The
  // cookie is kept for workers yet to start only when all accepted it.
  for (auto& fetcher : fetchers_) added = fetcher->AddCookie(cookie) && added;
  if (added) http_.cookies.push_back(cookie);  // for the workers yet to start
  return added;
}

bool ParallelFetcher::AddCookieLine(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool added = true;
  for (auto& fetcher : fetchers_) added = fetcher->AddCookieLine(line) && added;
  if (added) http_.cookieLines.emplace_back(line);
  return added;
}

std::uint64_t ParallelFetcher::HeldBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heldBytes_;
}

ParallelFetcher::Entry& ParallelFetcher::EntryFor(const std::string& address) {
  auto [it, inserted] = entries_.try_emplace(RequestKeyOf(address));
  Entry& entry = it->second;
  if (inserted) {
    // Points at the map's own key, which stays in place because entries are never erased.
    entry.address = &it->first;
    entry.host = HostKeyOf(address);
  }
  return entry;
}

// Queues the addresses never seen before, behind those queued already.
void ParallelFetcher::Prefetch(const std::vector<std::string>& addresses) {
  Queue(addresses, false);
}

void ParallelFetcher::PrefetchFirst(const std::vector<std::string>& addresses) {
  Queue(addresses, true);
}

void ParallelFetcher::Queue(const std::vector<std::string>& addresses, bool first) {
  size_t queued = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || cancelled_) return;
    for (const std::string& address : addresses) {
      Entry& entry = EntryFor(address);
      // Only New entries are queued; an address that is queued, running, done, taken or dropped is
      // skipped.
      if (entry.state != State::New) continue;
      entry.state = State::Queued;
      // With first, each new entry goes after those put in front earlier in this call, so the
      // batch keeps its given order.
      if (first)
        queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(queued), &entry);
      else
        queue_.push_back(&entry);
      ++queued;
    }
    if (queued > 0) StartWorkersForQueue();
  }
  // Notified after the lock is released; one entry needs one worker, more wake every worker.
  if (queued == 1) {
    workAvailable_.notify_one();
  } else if (queued > 1) {
    workAvailable_.notify_all();
  }
}

FetchResult ParallelFetcher::Fetch(const std::string& address) {
  std::unique_lock<std::mutex> lock(mutex_);
  FetchResult result;
  if (stopping_) {
    result.error.kind = FetchError::Kind::Cancelled;
    return result;
  }
  Entry& entry = EntryFor(address);
  // After Cancel, only a result already Done can still be taken.
  if (cancelled_ && entry.state != State::Done) {
    result.error.kind = FetchError::Kind::Cancelled;
    return result;
  }
  ++entry.waiters;
  // A Taken or Dropped entry is fetched again: a result is handed out once, so a later Fetch of it
  // makes a new request.
  if (entry.state == State::New || entry.state == State::Taken || entry.state == State::Dropped) {
    entry.state = State::Queued;
    queue_.push_front(&entry);
    StartWorkersForQueue();
    workAvailable_.notify_one();
  } else if (entry.state == State::Queued) {
    auto position = std::find(queue_.begin(), queue_.end(), &entry);
    if (position != queue_.end()) queue_.erase(position);
    queue_.push_front(&entry);
    // A waited-for entry may start where the ahead budget holds the others back.
    workAvailable_.notify_one();
  }
  // While one worker is busy and work waits, the wait also watches for the server turning out
  // slow, to start the other workers then.
  while (!stopping_ && entry.state != State::Done && entry.state != State::Dropped) {
    const std::optional<Clock::time_point> rampDue = RampDue();
    if (!rampDue) {
      resultReady_.wait(lock);
    } else if (resultReady_.wait_until(lock, *rampDue) == std::cv_status::timeout) {
      // The ramp time passed with no result; the server counts as slow once a transfer has lasted
      // rampDelay, and the loop then waits again.
      StartWorkersForQueue();
    }
  }
  --entry.waiters;
  if (entry.state != State::Done) {
    result.error.kind = FetchError::Kind::Cancelled;
    return result;
  }
  bool underBudgetAgain = false;
  // While other waiters remain, this caller gets a copy and the result stays for them. The last
  // one moves it out, removes its bytes from heldBytes_ and marks the entry Taken.
  if (entry.waiters > 0) {
    try {
      result = *entry.result;  // another Fetch of the same address waits too
    } catch (const std::bad_alloc&) {
      result = FetchResult();
      result.error.kind = FetchError::Kind::OutOfMemory;
    }
  } else {
    const bool wasOver = heldBytes_ >= parallel_.maxAheadBytes;
    heldBytes_ -= entry.result->body.size();
    // Example: maxAheadBytes 10 MB, 12 MB held. Taking a 3 MB body leaves 9 MB, so held-back
    // prefetches may start again.
    underBudgetAgain = wasOver && heldBytes_ < parallel_.maxAheadBytes;
    result = std::move(*entry.result);
    entry.result.reset();
    entry.state = State::Taken;
  }
  lock.unlock();
  if (underBudgetAgain) workAvailable_.notify_all();  // announced addresses may start again
  return result;
}

void ParallelFetcher::WorkerLoop(CurlFetcher& fetcher, size_t slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    std::deque<Entry*>::iterator next;
    // The predicate also finds the entry, so the pick and the erase below happen under the same
    // lock.
    workAvailable_.wait(lock, [&] {
      if (stopping_) return true;
      next = NextStartable();
      return next != queue_.end();
    });
    if (stopping_) return;
    Entry& entry = **next;
    queue_.erase(next);
    --freeWorkers_;
    // Entries stay in entries_ for the fetcher's life, so the host is read from the entry.
    const std::string& host = entry.host;
    FetchResult result;
    bool started = false;
    bool tookLong = false;
    try {
      ++runningPerHost_[host];
      started = true;
    } catch (const std::bad_alloc&) {
      result.error.kind = FetchError::Kind::OutOfMemory;  // no room even to count it: it fails
    }
    if (started) {
      entry.state = State::Running;
      const Clock::time_point since = Clock::now();
      busySince_[slot] = since;
      // Unlocked during the transfer. The entry is Running, so neither Queue nor Fetch queues it
      // again meanwhile.
      lock.unlock();
      result = FetchWithoutThrowing(fetcher, *entry.address);
      lock.lock();
      busySince_[slot].reset();
      const auto running = runningPerHost_.find(host);
      if (--running->second == 0) runningPerHost_.erase(running);
      tookLong = Clock::now() - since >= parallel_.rampDelay;
    }

    // A failed or unstarted transfer is still stored as Done, so its waiters receive the error.
    heldBytes_ += result.body.size();
    entry.result = std::move(result);
    entry.state = State::Done;
    ++freeWorkers_;
    if (tookLong && !slow_) {
      slow_ = true;  // a slow server: help for the work waiting
      StartWorkersForQueue();
    }
    // This worker looks for its next entry itself, also one its freed host slot lets start.
    if (entry.waiters > 0) resultReady_.notify_all();
  }
}

std::deque<ParallelFetcher::Entry*>::iterator ParallelFetcher::NextStartable() {
  const bool aheadAllowed = heldBytes_ < parallel_.maxAheadBytes;
  // A maxPerHost below 1 counts as 1.
  const int perHost = std::max(1, parallel_.maxPerHost);
  const std::string* fullHost = nullptr;  // the last host found at its limit
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    Entry* entry = *it;
    // Once held bytes reach maxAheadBytes, only entries that someone waits for may start.
    if (entry->waiters == 0 && !aheadAllowed) {
      // Waited-for entries stand at the front of the queue; nothing behind may start.
      break;
    }
    // Remembers only the last full host as a shortcut; other full hosts are still caught by the
    // map lookup below.
    if (fullHost != nullptr && entry->host == *fullHost) continue;
    auto running = runningPerHost_.find(entry->host);
    if (running != runningPerHost_.end() && running->second >= perHost) {
      fullHost = &entry->host;
      continue;
    }
    return it;
  }
  return queue_.end();
}

}  // namespace zandrel
