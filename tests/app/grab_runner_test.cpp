/*
 * Drives GrabRunner with a fetcher factory that hands out FakeFetcher objects sharing one
 * FakeSite, and a sink that collects each status piece, the latest tally and the finished outcome.
 * Each test calls Prepare before Run, or before Start and then Wait. It then checks the outcome,
 * the status text, the files under a temporary folder and the FakeSite counters. Stop reaches a
 * fetcher only through the stop token given to the factory, whose callback cancels that fetcher.
 */
#include "app/grab_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <stop_token>

#include "support/temp_dir.h"

namespace zandrel::testing {
namespace {

// What the fake HTTP clients of a test serve, and what they were asked.
struct FakeSite {
  std::map<std::string, std::string> bodies;  // every other address answers 404
  std::string stalled;  // this address answers only when its client is cancelled
  // These counters and the flag are atomic because Fetch and Cancel may run on the runner's thread
  // while the test reads them. requests counts every Fetch call, stalled or not.
  std::atomic<int> requests{0};
  std::atomic<int> cancels{0};
  std::atomic<bool> stalling{false};
  // The factory writes this for each client it makes, so it holds the settings of the latest one.
  FetchSettings lastSettings;
};

// Ends its transfers on the run's stop, as the HTTP client does.
class FakeFetcher : public Fetcher {
 public:
  // If a stop was already requested when the fetcher is made, std::stop_callback runs Cancel in
  // this constructor, so the fetcher starts out cancelled.
  FakeFetcher(FakeSite& site, std::stop_token stop)
      : site_(site), onStop_(std::move(stop), [this] { Cancel(); }) {}

  FetchResult Fetch(const std::string& address) override {
    ++site_.requests;
    std::unique_lock<std::mutex> lock(mutex_);
    if (address == site_.stalled) {
      site_.stalling = true;
      // wait releases the lock while it sleeps, which lets Cancel take the lock and set the flag.
      cancelled_.wait(lock, [this] { return cancelledFlag_; });
    }
    // Once cancelled, every fetch fails as cancelled without looking at the bodies.
    if (cancelledFlag_) return Failure(FetchError{FetchError::Kind::Cancelled, 0, ""});
    const auto it = site_.bodies.find(address);
    if (it == site_.bodies.end()) return Failure(FetchError{FetchError::Kind::HttpStatus, 404, ""});
    return it->second;
  }
  void Cancel() {
    ++site_.cancels;
    std::lock_guard<std::mutex> lock(mutex_);
    cancelledFlag_ = true;
    cancelled_.notify_all();
  }

 private:
  FakeSite& site_;
  std::mutex mutex_;
  std::condition_variable cancelled_;
  bool cancelledFlag_ = false;
  // Last: made once every member it reaches is, and gone first.
  std::stop_callback<std::function<void()>> onStop_;
};

class GrabRunnerTest : public ::testing::Test {
 protected:
  GrabRunnerTest()
      : runner(
            [this](const FetchSettings& settings,
                   std::stop_token stop) -> std::unique_ptr<Fetcher> {
              site.lastSettings = settings;
              return std::make_unique<FakeFetcher>(site, stop);
            },
            RunSink{[this](std::string_view piece, const RunTally& tally) {
                      pieces += piece;
                      lastTally = tally;
                    },
                    [this](const RunOutcome& outcome) {
                      ++finishedCalls;
                      finished = outcome;
                    }}) {
    // The page links one image the site serves and one it answers with 404, which gives one saved
    // file and one failed file besides the page.
    site.bodies = {{"http://h/d/p.html", "<img src=\"a.gif\"><img src=\"gone.gif\">"},
                   {"http://h/d/a.gif", "GIF-A"}};
  }

  RunSettings Settings(const std::string& relativePage) const {
    RunSettings settings;
    settings.address = "http://h/d/p.html";
    settings.pageSavePath = dir.Folder() + relativePage;
    return settings;
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(dir.path() / relative);
  }

  TempDir dir;
  FakeSite site;
  std::string pieces;
  RunTally lastTally;
  int finishedCalls = 0;
  RunOutcome finished;
  // runner is the last member, so it is made after the site and the collectors its callbacks write
  // to, and it is destroyed before them.
  GrabRunner runner;
};

TEST_F(GrabRunnerTest, ARunReportsEachPieceWithTheTallyAndEndsOnce) {
  RunSettings settings = Settings("copy/index.html");
  settings.writeMappingLog = true;
  settings.fetch.userAgent = "Agent/1";
  ASSERT_TRUE(runner.Prepare(settings));
  const RunOutcome outcome = runner.Run();

  EXPECT_TRUE(outcome.pageSaved);
  EXPECT_FALSE(outcome.stopped);
  EXPECT_EQ(outcome.files.saved, 2u);  // the page and a.gif
  EXPECT_EQ(outcome.files.failed, 1u);
  EXPECT_EQ(finishedCalls, 1);
  EXPECT_EQ(finished.files.saved, 2u);
  EXPECT_EQ(lastTally.saved, 2u);
  EXPECT_EQ(lastTally.failed, 1u);
  // The pieces the sink received add up to the whole status text.
  EXPECT_EQ(pieces, runner.StatusText());
  EXPECT_EQ(pieces.rfind("程序开始运行...\r\n", 0), 0u);
  EXPECT_TRUE(pieces.ends_with("#运行完成！\r\n\r\n\r\n")) << pieces;
  EXPECT_EQ(site.lastSettings.userAgent, "Agent/1");
  EXPECT_FALSE(runner.Running());

  // The mapping log goes beside the page; the copy holds only folders with files in them.
  EXPECT_NE(ReadFileBytes(dir.path() / "copy/对应日志.txt").find("源地址：http://h/d/a.gif"),
            std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir.path() / "copy/images/a.gif"), "GIF-A");
  // No file went to css, js, swf or other, so none of those folders is left.
  for (const char* empty : {"copy/css", "copy/js", "copy/swf", "copy/other"})
    EXPECT_FALSE(Exists(empty)) << empty;
}

TEST_F(GrabRunnerTest, StopEndsTheRunOnItsThreadThroughTheClient) {
  site.stalled = "http://h/d/a.gif";
  ASSERT_TRUE(runner.Prepare(Settings("copy/index.html")));
  runner.Start();
  EXPECT_TRUE(runner.Running());
  // Polls up to 3000 times at 10 ms each, about 30 seconds, for the fetch of a.gif to start
  // waiting.
  for (int i = 0; i < 3000 && !site.stalling; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(site.stalling);
  // Stop fires the run's stop token, whose callback cancels the waiting fetch so the thread can
  // end; Wait then joins it.
  runner.Stop();
  runner.Wait();

  EXPECT_FALSE(runner.Running());
  EXPECT_EQ(site.cancels, 1);
  EXPECT_EQ(finishedCalls, 1);
  // The page was saved before the stalled image, so the outcome reports it saved and also marks
  // the run stopped.
  EXPECT_TRUE(finished.pageSaved);
  EXPECT_TRUE(finished.stopped);
  EXPECT_TRUE(runner.StatusText().ends_with("#运行已停止！\r\n#运行完成！\r\n\r\n\r\n"))
      << runner.StatusText();
  EXPECT_EQ(runner.StatusText().find("a.gif 下载"), std::string::npos);
  // The rewritten page keeps the web address of what was not saved; no folder stays empty.
  EXPECT_FALSE(Exists("copy/images"));
  EXPECT_TRUE(Exists("copy/index.html"));
}

TEST_F(GrabRunnerTest, AStopBeforeTheRunCancelsItsClientAtOnceAndTheNextRunIsItsOwn) {
  ASSERT_TRUE(runner.Prepare(Settings("copy/index.html")));
  // With the stop made before the run, the client is cancelled the moment it is made, so the page
  // is not saved.
  runner.Stop();
  const RunOutcome stopped = runner.Run();
  EXPECT_FALSE(stopped.pageSaved);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(site.cancels, 1);
  EXPECT_FALSE(Exists("copy"));  // a page that was not saved leaves no folder

  const size_t before = runner.StatusText().size();
  // Preparing again clears the earlier stop, so the next run saves its page and reports no stop.
  ASSERT_TRUE(runner.Prepare(Settings("copy/index.html")));
  const RunOutcome next = runner.Run();
  EXPECT_TRUE(next.pageSaved);
  EXPECT_FALSE(next.stopped);
  EXPECT_EQ(runner.StatusText().find("运行已停止！", before), std::string::npos);
}

TEST_F(GrabRunnerTest, PreparationRefusesWithoutMakingAnything) {
  RunSettings bare = Settings("copy/index.html");
  // After trimming the ideographic space and the plain spaces, only a scheme with no host is left,
  // and it is refused as empty.
  bare.address = "\xE3\x80\x80 http:// ";
  const auto empty = runner.Prepare(bare);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind, Refusal::Kind::EmptyAddress);
  EXPECT_EQ(runner.Job().pageAddress, "http://");  // trimmed, for the address box

  RunSettings unreadable = Settings("copy/index.html");
  unreadable.sourceFile = dir.Folder() + "missing.html";
  const auto missing = runner.Prepare(unreadable);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Refusal::Kind::UnreadableSource);
  EXPECT_EQ(missing.error().source.kind, FileError::Kind::NotFound);

  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(site.requests, 0);
}

TEST_F(GrabRunnerTest, TheMappingLogGoesBesideThePageOrIntoTheGivenFolder) {
  const struct {
    const char* folder;
    const char* expected;
  } cases[] = {{"", "deep/er/"}, {"logs", "logs/"}, {"logs/", "logs/"}};
  for (const auto& c : cases) {
    RunSettings settings = Settings("deep/er/index.html");
    // An empty folder setting means beside the page; "logs" and "logs/" both end up with one
    // trailing slash.
    settings.mappingLogFolder = c.folder[0] ? dir.Folder() + c.folder : "";
    settings.address = "";  // refused: only the preparation is looked at
    // The return value is ignored: the empty address makes Prepare refuse, yet Job() already holds
    // the mapping log folder.
    runner.Prepare(settings);
    EXPECT_EQ(runner.Job().mappingLogFolder, dir.Folder() + c.expected) << c.folder;
  }
}

TEST_F(GrabRunnerTest, ASourceFileIsThePageAndIsNotFetched) {
  WriteFileBytes(dir.path() / "saved.html", "<p>from the file</p>");
  RunSettings settings = Settings("copy/index.html");
  settings.sourceFile = dir.Folder() + "saved.html";
  ASSERT_TRUE(runner.Prepare(settings));
  EXPECT_TRUE(runner.Run().pageSaved);
  EXPECT_EQ(ReadFileBytes(dir.path() / "copy/index.html"), "<p>from the file</p>");
  EXPECT_EQ(site.requests, 0);
}

TEST_F(GrabRunnerTest, AFolderThatWasThereStaysEvenWhenEmpty) {
  // A css folder made before the run must survive, even though gone.css, its only file, fails.
  std::filesystem::create_directories(dir.path() / "keep/css");
  site.bodies["http://h/d/p.html"] = "<link rel=\"stylesheet\" href=\"gone.css\">";
  ASSERT_TRUE(runner.Prepare(Settings("keep/index.html")));
  runner.Run();
  EXPECT_TRUE(Exists("keep/css"));
  EXPECT_FALSE(Exists("keep/images"));

  // By the server's folders: the folder of a file that failed goes, that of a saved one stays.
  site.bodies["http://h/d/p.html"] = "<img src=\"gone/z.gif\"><img src=\"a.gif\">";
  RunSettings byPath = Settings("path/index.html");
  // ByPagePath files things by the server's folders, so a.gif under /d/ goes to path/d/.
  byPath.layout = SaveLayout::ByPagePath;
  ASSERT_TRUE(runner.Prepare(byPath));
  runner.Run();
  EXPECT_FALSE(Exists("path/gone"));
  EXPECT_EQ(ReadFileBytes(dir.path() / "path/d/a.gif"), "GIF-A");

  // With no body, the page fetch answers 404, and neither new nor new/deeper may be left behind.
  site.bodies.erase("http://h/d/p.html");  // a page that cannot be fetched
  ASSERT_TRUE(runner.Prepare(Settings("new/deeper/index.html")));
  EXPECT_FALSE(runner.Run().pageSaved);
  EXPECT_FALSE(Exists("new"));
}

// Run and Start end the same way when the run's HTTP client cannot be made: a finished run whose
// page failed, with a line saying why, and nothing made on disk.
TEST(GrabRunner, AClientThatCannotBeMadeEndsTheRunWithAFailedPage) {
  for (const bool onAThread : {false, true}) {
    SCOPED_TRACE(onAThread ? "Start" : "Run");
    TempDir dir;
    int finishedCalls = 0;
    RunOutcome finished;
    // This is set to true first, so the check below shows that the finished outcome overwrote it.
    finished.pageSaved = true;
    GrabRunner runner(
        [](const FetchSettings&, std::stop_token) -> std::unique_ptr<Fetcher> {
          throw std::runtime_error("no threads left");
        },
        RunSink{{}, [&](const RunOutcome& outcome) {
                  ++finishedCalls;
                  finished = outcome;
                }});
    RunSettings settings;
    settings.address = "http://h/";
    settings.pageSavePath = dir.Folder() + "copy/index.html";
    ASSERT_TRUE(runner.Prepare(settings));
    if (onAThread) {
      runner.Start();
      runner.Wait();
    } else {
      EXPECT_FALSE(runner.Run().pageSaved);
    }
    EXPECT_FALSE(runner.Running());
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(finished.pageSaved);
    EXPECT_EQ(finished.files.failed, 1u);
    // The factory's exception text is shown after "#运行出错：", and the run still ends with the
    // completion lines.
    EXPECT_EQ(runner.StatusText(), "#运行出错： no threads left\r\n#运行完成！\r\n\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "copy"));
  }
}

}  // namespace
}  // namespace zandrel::testing
