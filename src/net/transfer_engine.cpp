#include "net/transfer_engine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

#include "net/curl_handles.h"
#include "net/transfer.h"
#include "paths/address_parts.h"
#include "paths/request_address_of.h"
#include "run/file_io.h"
#include "text/ascii.h"

namespace zandrel {
namespace {

using Clock = std::chrono::steady_clock;

FetchError Bare(FetchError::Kind kind) { return FetchError{kind, 0, {}}; }

// The longest the engine's thread sleeps without being woken: libcurl's own timers end a wait
// sooner when a transfer needs it.
constexpr int kLongestPollMs = 1000;

void SetShare(CURLSH* share, curl_lock_data data) {
  if (curl_share_setopt(share, CURLSHOPT_SHARE, data) != CURLSHE_OK)
    throw std::runtime_error("libcurl share handle refused a setting");
}

void SetMulti(CURLM* multi, CURLMoption option, long value) {
  if (curl_multi_setopt(multi, option, value) != CURLM_OK)
    throw std::runtime_error("libcurl multi handle refused a setting");
}

}  // namespace

struct TransferEngine::Impl {
  // New: never queued. Taken: its result went to a Fetch. Dropped: stopped before it ended.
  enum class State { New, Queued, Running, Done, Taken, Dropped };
  struct Entry {
    // The address as first asked for: its request. Other spellings of it share the entry.
    std::string address;
    State state = State::New;
    int waiters = 0;                    // Fetch calls waiting for (or taking) this entry
    std::optional<FetchResult> result;  // while Done
  };
  // A transfer the engine's thread owns: in the multi handle, or waiting to be tried again.
  struct Active {
    std::unique_ptr<Transfer> transfer;
    Entry* entry = nullptr;
    std::string host;  // lower-case host name of the address
  };
  struct StopEngine {
    Impl* impl;
    void operator()() const noexcept { impl->Stop(); }
  };

  explicit Impl(TransferOptions given);
  ~Impl();
  void Begin(std::stop_token stop);

  // Any thread.
  void Stop() noexcept;
  void Wake() const noexcept { curl_multi_wakeup(multi.get()); }
  FetchResult Fetch(const std::string& address);
  void Queue(const std::vector<std::string>& addresses, bool first);
  // Under mutex.
  Entry& EntryFor(const std::string& address);
  bool MayStartNext() const;

  // The engine's thread (and the constructor, before it starts).
  void Run(std::stop_token closing);
  void AddCookieLine(const std::string& line);
  void StartQueued();
  void Start(Entry& entry);
  void Launch(size_t index);
  void StartRetriesDue();
  void Done(CURL* easy, CURLcode code);
  void Finish(Entry& entry, FetchResult result) noexcept;
  void RemoveAll() noexcept;
  int PollMilliseconds() const;

  const TransferOptions options;
  const int jobs;
  HeaderList headers;
  ShareHandle share;
  MultiHandle multi;
  EasyHandle cookieHandle;  // hands cookie lines to the shared cookie store

  // The engine's thread alone.
  std::vector<Active> active;
  // The hosts whose names could not be looked up, and why.
  std::unordered_map<std::string, FetchError> unresolved;

  mutable std::mutex mutex;
  std::condition_variable resultReady;
  bool stopped = false;  // the run was stopped: nothing new starts
  bool closing = false;  // the destructor runs: waiting Fetch calls give up
  std::unordered_map<std::string, Entry> entries;
  std::deque<Entry*> queue;  // the entries in state Queued, in start order
  std::uint64_t heldBytes = 0;
  std::vector<std::string> pendingCookieLines;

  // Ended (and joined) before the handles above go.
  std::jthread thread;
  // Let go first: no stop reaches an engine being taken apart.
  std::optional<std::stop_callback<StopEngine>> stopRegistration;
};

TransferEngine::Impl::Impl(TransferOptions given)
    : options(std::move(given)),
      jobs(std::max(1, options.jobs)),
      share(curl_share_init()),
      multi(curl_multi_init()),
      cookieHandle(curl_easy_init()) {
  if (!share || !multi || !cookieHandle) throw std::bad_alloc();
  for (const std::string& line : RequestHeaderLines(options)) AppendHeader(headers, line);
  SetShare(share.get(), CURL_LOCK_DATA_COOKIE);
  SetShare(share.get(), CURL_LOCK_DATA_DNS);
  SetShare(share.get(), CURL_LOCK_DATA_SSL_SESSION);
  SetMulti(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, jobs);
  SetMulti(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, std::max(1L, options.maxPerHost));
  if (curl_easy_setopt(cookieHandle.get(), CURLOPT_SHARE, share.get()) != CURLE_OK)
    throw std::runtime_error("libcurl refused the share handle");

  if (!options.cookieFile.empty()) {
    // A file that cannot be read adds nothing (the front ends say so before the run).
    if (const auto text = ReadWholeFile(options.cookieFile)) {
      for (const Cookie& cookie : ParseNetscapeCookies(*text)) {
        if (const auto line = NetscapeCookieLine(cookie)) AddCookieLine(*line);
      }
    }
  }
  for (const Cookie& cookie : options.cookies) {
    if (const auto line = NetscapeCookieLine(cookie)) AddCookieLine(*line);
  }
}

void TransferEngine::Impl::Begin(std::stop_token stop) {
  thread = std::jthread([this](std::stop_token closing) { Run(std::move(closing)); });
  if (stop.stop_possible()) stopRegistration.emplace(std::move(stop), StopEngine{this});
}

TransferEngine::Impl::~Impl() {
  stopRegistration.reset();
  {
    std::lock_guard<std::mutex> lock(mutex);
    closing = true;
    for (Entry* entry : queue) entry->state = State::Dropped;
    queue.clear();
  }
  resultReady.notify_all();
  if (thread.joinable()) {
    thread.request_stop();  // wakes the thread
    thread.join();
  }
}

void TransferEngine::Impl::Stop() noexcept {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
    for (Entry* entry : queue) entry->state = State::Dropped;
    queue.clear();
  }
  resultReady.notify_all();
  Wake();  // the running transfers are removed on the engine's thread
}

TransferEngine::Impl::Entry& TransferEngine::Impl::EntryFor(const std::string& address) {
  auto [it, inserted] = entries.try_emplace(RequestAddressOf(address).Text());
  if (inserted) it->second.address = address;
  return it->second;
}

bool TransferEngine::Impl::MayStartNext() const {
  // Waited-for entries stand at the front of the queue; the others start while the results
  // held are within the cap.
  return !queue.empty() && (queue.front()->waiters > 0 || heldBytes < options.maxAheadBytes);
}

void TransferEngine::Impl::Queue(const std::vector<std::string>& addresses, bool first) {
  // One job: one transfer at a time, each when it is asked for.
  if (jobs == 1) return;
  size_t queued = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (closing || stopped) return;
    for (const std::string& address : addresses) {
      Entry& entry = EntryFor(address);
      if (entry.state != State::New) continue;
      entry.state = State::Queued;
      if (first)
        queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(queued), &entry);
      else
        queue.push_back(&entry);
      ++queued;
    }
  }
  if (queued > 0) Wake();
}

FetchResult TransferEngine::Impl::Fetch(const std::string& address) {
  std::unique_lock<std::mutex> lock(mutex);
  if (closing) return Failure(Bare(FetchError::Kind::Cancelled));
  Entry& entry = EntryFor(address);
  if (stopped && entry.state != State::Done) return Failure(Bare(FetchError::Kind::Cancelled));
  ++entry.waiters;
  if (entry.state == State::New || entry.state == State::Taken || entry.state == State::Dropped) {
    entry.state = State::Queued;
    queue.push_front(&entry);
    Wake();
  } else if (entry.state == State::Queued) {
    const auto position = std::find(queue.begin(), queue.end(), &entry);
    if (position != queue.end()) queue.erase(position);
    queue.push_front(&entry);
    Wake();  // a waited-for entry may start where the cap holds the others back
  }
  resultReady.wait(
      lock, [&] { return closing || entry.state == State::Done || entry.state == State::Dropped; });
  --entry.waiters;
  if (entry.state != State::Done) return Failure(Bare(FetchError::Kind::Cancelled));
  if (entry.waiters > 0) {
    try {
      return *entry.result;  // another Fetch of the same address waits too
    } catch (const std::bad_alloc&) {
      return Failure(Bare(FetchError::Kind::OutOfMemory));
    }
  }
  const bool wasOver = heldBytes >= options.maxAheadBytes;
  if (entry.result->has_value()) heldBytes -= (*entry.result)->size();
  const bool underCapAgain = wasOver && heldBytes < options.maxAheadBytes;
  FetchResult result = std::move(*entry.result);
  entry.result.reset();
  entry.state = State::Taken;
  lock.unlock();
  if (underCapAgain) Wake();  // announced addresses may start again
  return result;
}

void TransferEngine::Impl::AddCookieLine(const std::string& line) {
  curl_easy_setopt(cookieHandle.get(), CURLOPT_COOKIELIST, line.c_str());
}

void TransferEngine::Impl::Run(std::stop_token closing) {
  const std::stop_callback wake(closing, [this] { Wake(); });
  while (!closing.stop_requested()) {
    bool stopNow = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopNow = stopped;
    }
    if (stopNow) {
      RemoveAll();
    } else {
      StartRetriesDue();
      StartQueued();
    }
    int running = 0;
    curl_multi_perform(multi.get(), &running);
    bool ended = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      // Read before the handle is removed: the message goes with it.
      CURL* const easy = message->easy_handle;
      const CURLcode code = message->data.result;
      Done(easy, code);
      ended = true;
    }
    // A slot came free: the next transfers start before the thread waits.
    if (ended) continue;
    curl_multi_poll(multi.get(), nullptr, 0, PollMilliseconds(), nullptr);
  }
  RemoveAll();
}

void TransferEngine::Impl::StartQueued() {
  while (static_cast<int>(active.size()) < jobs) {
    Entry* entry = nullptr;
    std::vector<std::string> lines;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Cookies added before an address was asked for go with its request.
      lines.swap(pendingCookieLines);
      if (!stopped && MayStartNext()) {
        entry = queue.front();
        queue.pop_front();
        entry->state = State::Running;
      }
    }
    for (const std::string& line : lines) AddCookieLine(line);
    if (entry == nullptr) return;
    Start(*entry);
  }
}

void TransferEngine::Impl::Start(Entry& entry) {
  try {
    std::string url = RequestUrl(entry.address);
    if (url.empty()) return Finish(entry, Failure(Bare(FetchError::Kind::InvalidAddress)));
    std::string host = AsciiLower(SplitAddress(url).hostName);
    if (const auto found = unresolved.find(host); found != unresolved.end())
      return Finish(entry, Failure(found->second));
    auto transfer = std::make_unique<Transfer>(options, headers.get(), share.get(), std::move(url));
    active.push_back(Active{std::move(transfer), &entry, std::move(host)});
  } catch (const std::bad_alloc&) {
    return Finish(entry, Failure(Bare(FetchError::Kind::OutOfMemory)));
  } catch (const std::exception& error) {
    return Finish(entry, Failure(FetchError{FetchError::Kind::Other, 0, error.what()}));
  }
  Launch(active.size() - 1);
}

void TransferEngine::Impl::Launch(size_t index) {
  Active& launched = active[index];
  ++launched.transfer->attempts;
  if (curl_multi_add_handle(multi.get(), launched.transfer->easy()) == CURLM_OK) return;
  Finish(*launched.entry, Failure(Bare(FetchError::Kind::OutOfMemory)));
  active.erase(active.begin() + static_cast<std::ptrdiff_t>(index));
}

void TransferEngine::Impl::StartRetriesDue() {
  const Clock::time_point now = Clock::now();
  // Backwards: a launch that fails takes its transfer out of the list.
  for (size_t i = active.size(); i-- > 0;) {
    Transfer& transfer = *active[i].transfer;
    if (!transfer.retryAt || *transfer.retryAt > now) continue;
    transfer.retryAt.reset();
    Launch(i);
  }
}

void TransferEngine::Impl::Done(CURL* easy, CURLcode code) {
  const auto found = std::find_if(active.begin(), active.end(),
                                  [&](const Active& a) { return a.transfer->easy() == easy; });
  curl_multi_remove_handle(multi.get(), easy);
  if (found == active.end()) return;
  Transfer& transfer = *found->transfer;
  Entry& entry = *found->entry;
  try {
    const TransferFacts facts = transfer.Facts(code);
    if (!Failed(facts)) {
      Finish(entry, transfer.TakeBody());
    } else if (transfer.attempts < std::max(1, options.tries) && WorthAnotherTry(facts)) {
      transfer.Reset();
      transfer.retryAt = Clock::now() + options.retryDelay;
      return;
    } else {
      FetchError error = FetchErrorOf(facts);
      // The name of the address's own host (not of a redirect's) is known not to be found.
      if (facts.code == CURLE_COULDNT_RESOLVE_HOST && facts.redirects == 0)
        unresolved.emplace(found->host, error);
      Finish(entry, Failure(std::move(error)));
    }
  } catch (const std::bad_alloc&) {
    Finish(entry, Failure(Bare(FetchError::Kind::OutOfMemory)));
  } catch (const std::exception& error) {
    Finish(entry, Failure(FetchError{FetchError::Kind::Other, 0, error.what()}));
  }
  active.erase(found);
}

void TransferEngine::Impl::Finish(Entry& entry, FetchResult result) noexcept {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (result.has_value()) heldBytes += result->size();
    entry.result = std::move(result);
    entry.state = State::Done;
  }
  resultReady.notify_all();
}

void TransferEngine::Impl::RemoveAll() noexcept {
  if (active.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (Active& running : active) {
      if (!running.transfer->retryAt)
        curl_multi_remove_handle(multi.get(), running.transfer->easy());
      running.entry->state = State::Dropped;
    }
  }
  active.clear();
  resultReady.notify_all();
}

int TransferEngine::Impl::PollMilliseconds() const {
  int wait = kLongestPollMs;
  const Clock::time_point now = Clock::now();
  for (const Active& running : active) {
    if (!running.transfer->retryAt) continue;
    // Rounded up, so a retry never starts before its time.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*running.transfer->retryAt - now);
    wait = std::min<int>(
        wait, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
  }
  return wait;
}

TransferEngine::TransferEngine(TransferOptions options, std::stop_token stop) {
  EnsureCurlGlobalInit();
  impl_ = std::make_unique<Impl>(std::move(options));
  impl_->Begin(std::move(stop));
}

TransferEngine::~TransferEngine() = default;

FetchResult TransferEngine::Fetch(const std::string& address) { return impl_->Fetch(address); }

void TransferEngine::Prefetch(const std::vector<std::string>& addresses) {
  impl_->Queue(addresses, false);
}

void TransferEngine::PrefetchFirst(const std::vector<std::string>& addresses) {
  impl_->Queue(addresses, true);
}

bool TransferEngine::FetchesAhead() const { return impl_->jobs > 1; }

Result<void, CookieLineError> TransferEngine::AddCookie(const Cookie& cookie) {
  auto line = NetscapeCookieLine(cookie);
  if (!line) return Failure(line.error());
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->pendingCookieLines.push_back(std::move(*line));
  }
  impl_->Wake();
  return {};
}

std::uint64_t TransferEngine::HeldBytes() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->heldBytes;
}

}  // namespace zandrel
