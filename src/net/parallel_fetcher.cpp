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
      failed.error = {FetchError::Kind::Other, 0, "内部错误"};
    } catch (...) {
      failed.error = {FetchError::Kind::OutOfMemory, 0, {}};
    }
  }
  return failed;
}

CurlFetcherOptions WithJobs(CurlFetcherOptions http, int jobs) {
  http.jobs = jobs;
  return http;
}

}  // namespace

ParallelFetcher::ParallelFetcher(CurlFetcherOptions http, ParallelFetcherOptions parallel,
                                 StopRequest* stop)
    : parallel_(std::move(parallel)) {
  // The workers learn together which hosts cannot be looked up.
  if (!http.unresolvedHosts) http.unresolvedHosts = std::make_shared<UnresolvedHosts>();
  // Registered before any worker starts: should starting them fail, nothing is left running.
  if (stop != nullptr) stopRegistration_.emplace(*stop, [this] { Cancel(); });
  StartWorkers(http);
}

ParallelFetcher::ParallelFetcher(CurlFetcherOptions http, int jobs)
    : ParallelFetcher(WithJobs(std::move(http), jobs)) {}

void ParallelFetcher::StartWorkers(const CurlFetcherOptions& http) {
  const int wanted = std::max(1, http.jobs);
  // Room for every worker first: a thread that has started is never dropped on the floor.
  fetchers_.reserve(static_cast<size_t>(wanted));
  workers_.reserve(static_cast<size_t>(wanted));
  for (int i = 0; i < wanted; ++i) {
    try {
      auto made = std::make_unique<CurlFetcher>(http);
      CurlFetcher* fetcher = made.get();
      {
        // A stop may come from another thread while the workers start.
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) fetcher->Cancel();
        fetchers_.push_back(std::move(made));
      }
      auto work = [this, fetcher] { WorkerLoop(*fetcher); };
      workers_.push_back(parallel_.startThread ? parallel_.startThread(work) : std::thread(work));
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (fetchers_.size() > workers_.size()) fetchers_.pop_back();
      if (workers_.empty()) {
        throw std::system_error(EAGAIN, std::generic_category(), "no worker thread");
      }
      break;
    }
  }
  jobs_ = static_cast<int>(workers_.size());
}

void ParallelFetcher::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    for (Entry* entry : queue_) entry->state = State::Dropped;
    queue_.clear();
    for (auto& fetcher : fetchers_) fetcher->Cancel();
  }
  resultReady_.notify_all();
}

ParallelFetcher::~ParallelFetcher() {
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
  for (std::thread& worker : workers_) worker.join();
}

bool ParallelFetcher::AddCookie(const HttpCookie& cookie) {
  bool added = true;
  for (auto& fetcher : fetchers_) added = fetcher->AddCookie(cookie) && added;
  return added;
}

bool ParallelFetcher::AddCookieLine(std::string_view line) {
  bool added = true;
  for (auto& fetcher : fetchers_) added = fetcher->AddCookieLine(line) && added;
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
    entry.address = &it->first;
    entry.host = HostKeyOf(address);
  }
  return entry;
}

// Queues the addresses never seen before, behind those queued already.
void ParallelFetcher::Prefetch(const std::vector<std::string>& addresses) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || cancelled_) return;
    for (const std::string& address : addresses) {
      Entry& entry = EntryFor(address);
      if (entry.state != State::New) continue;
      entry.state = State::Queued;
      queue_.push_back(&entry);
    }
  }
  workAvailable_.notify_all();
}

FetchResult ParallelFetcher::Fetch(const std::string& address) {
  std::unique_lock<std::mutex> lock(mutex_);
  FetchResult result;
  if (stopping_) {
    result.error.kind = FetchError::Kind::Cancelled;
    return result;
  }
  Entry& entry = EntryFor(address);
  if (cancelled_ && entry.state != State::Done) {
    result.error.kind = FetchError::Kind::Cancelled;
    return result;
  }
  ++entry.waiters;
  if (entry.state == State::New || entry.state == State::Taken || entry.state == State::Dropped) {
    entry.state = State::Queued;
    queue_.push_front(&entry);
    workAvailable_.notify_all();
  } else if (entry.state == State::Queued) {
    auto position = std::find(queue_.begin(), queue_.end(), &entry);
    if (position != queue_.end()) queue_.erase(position);
    queue_.push_front(&entry);
    workAvailable_.notify_all();
  }
  resultReady_.wait(lock, [&] {
    return stopping_ || entry.state == State::Done || entry.state == State::Dropped;
  });
  --entry.waiters;
  if (entry.state != State::Done) {
    result.error.kind = FetchError::Kind::Cancelled;
    return result;
  }
  if (entry.waiters > 0) {
    try {
      result = *entry.result;  // another Fetch of the same address waits too
    } catch (const std::bad_alloc&) {
      result = FetchResult();
      result.error.kind = FetchError::Kind::OutOfMemory;
    }
  } else {
    heldBytes_ -= entry.result->body.size();
    result = std::move(*entry.result);
    entry.result.reset();
    entry.state = State::Taken;
  }
  lock.unlock();
  workAvailable_.notify_all();  // fewer bytes held may let announced addresses start
  return result;
}

void ParallelFetcher::WorkerLoop(CurlFetcher& fetcher) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    std::deque<Entry*>::iterator next;
    workAvailable_.wait(lock, [&] {
      if (stopping_) return true;
      next = NextStartable();
      return next != queue_.end();
    });
    if (stopping_) return;
    Entry& entry = **next;
    queue_.erase(next);
    // Entries stay in entries_ for the fetcher's life, so the host is read from the entry.
    const std::string& host = entry.host;
    FetchResult result;
    bool started = false;
    try {
      ++runningPerHost_[host];
      started = true;
    } catch (const std::bad_alloc&) {
      result.error.kind = FetchError::Kind::OutOfMemory;  // no room even to count it: it fails
    }
    if (started) {
      entry.state = State::Running;
      lock.unlock();
      result = FetchWithoutThrowing(fetcher, *entry.address);
      lock.lock();
      const auto running = runningPerHost_.find(host);
      if (--running->second == 0) runningPerHost_.erase(running);
    }

    heldBytes_ += result.body.size();
    entry.result = std::move(result);
    entry.state = State::Done;
    resultReady_.notify_all();
    workAvailable_.notify_all();  // a host slot is free again
  }
}

std::deque<ParallelFetcher::Entry*>::iterator ParallelFetcher::NextStartable() {
  const bool aheadAllowed = heldBytes_ < parallel_.maxAheadBytes;
  const int perHost = std::max(1, parallel_.maxPerHost);
  const std::string* fullHost = nullptr;  // the last host found at its limit
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    Entry* entry = *it;
    if (entry->waiters == 0 && !aheadAllowed) {
      // Waited-for entries stand at the front of the queue; nothing behind may start.
      break;
    }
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
