// The render step as the run reaches it: through the companion program zandrel-render (for
// zandrel-cli) and in process from a worker thread (for the window). Both give what the browser
// did, both end when the run is stopped, and the companion leaves nothing behind.
#include "app/companion_renderer.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>

#include "app/render_step.h"
#include "app/render_wire.h"
#include "browser/in_process_renderer.h"
#include "browser_test_support.h"
#include "support/scripted_site.h"
#include "support/temp_dir.h"

using namespace zandrel;
using zandrel::testing::ServeScriptedSite;
using zandrel::testing::TempDir;
using zandrel::testing::TestServer;

namespace {

const std::string kCompanion = ZANDREL_RENDER_PATH;

RenderRequest RequestFor(const TestServer& server, const std::string& path, RenderMode mode) {
  RenderRequest request;
  request.pageAddress = server.Url(path);
  request.mode = mode;
  return request;
}

// This test's processes of the companion program still running: those whose parent is this
// process. The test takes in the orphans of its children (it is their subreaper, from its start),
// so a companion left behind by a renderer still counts, while those of other tests running at
// the same time do not.
int CompanionsRunning() {
  const std::string self = std::to_string(getpid());
  int count = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const std::string folder = std::string("/proc/") + entry->d_name;
    std::ifstream cmdline(folder + "/cmdline");
    std::string text;
    std::getline(cmdline, text, '\0');
    if (text != kCompanion) continue;
    // "PID (NAME) STATE PPID ...": the name may hold spaces and brackets, so read after the last
    // ")".
    std::ifstream statFile(folder + "/stat");
    std::string stat;
    std::getline(statFile, stat);
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) continue;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string state;
    std::string parent;
    fields >> state >> parent;
    if (parent == self) ++count;
  }
  closedir(proc);
  return count;
}

// Runs `render` on a thread of its own while this thread's event loop runs (the in-process
// renderer needs it); requests `stop` after `stopAfterMs` when that is not negative.
RenderResult RenderOnWorker(PageRenderer& renderer, const RenderRequest& request,
                            std::stop_source& stop, int stopAfterMs = -1) {
  RenderResult result;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = renderer.Render(request, stop.get_token());
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 120000) {
    if (stopAfterMs >= 0 && clock.elapsed() >= stopAfterMs) stop.request_stop();
    QTest::qWait(20);
  }
  if (!done) stop.request_stop();
  worker.join();
  return result;
}

struct ProgramResult {
  int exitCode = -1;
  QByteArray out;
  QString err;
};

ProgramResult RunCompanion(const QStringList& arguments, const QByteArray& input) {
  QProcess program;
  program.start(QString::fromStdString(kCompanion), arguments);
  program.write(input);
  program.closeWriteChannel();
  if (!program.waitForFinished(60000)) {
    program.kill();
    program.waitForFinished();
    return {};
  }
  return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
          program.readAllStandardOutput(), QString::fromUtf8(program.readAllStandardError())};
}

// What went wrong, for a failed check's message.
std::string Why(const RenderResult& result) {
  return result ? std::string() : RenderErrorText(result.error()) + " " + result.error().detail;
}

}  // namespace

class CompanionRendererTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(prctl(PR_SET_CHILD_SUBREAPER, 1) == 0); }

  void bothRenderersGiveWhatTheBrowserDid_data() {
    QTest::addColumn<bool>("companion");
    QTest::newRow("companion program") << true;
    QTest::newRow("in process, from a worker thread") << false;
  }
  void bothRenderersGiveWhatTheBrowserDid() {
    QFETCH(bool, companion);
    TestServer server;
    ServeScriptedSite(server);
    CompanionRenderer viaProgram(kCompanion);
    QObject home;
    browser::InProcessRenderer inProcess(&home);
    PageRenderer& renderer = companion ? static_cast<PageRenderer&>(viaProgram) : inProcess;
    std::stop_source stop;
    const RenderResult result =
        RenderOnWorker(renderer, RequestFor(server, "/index.html", RenderMode::Snapshot), stop);
    QVERIFY2(result.has_value(), Why(result).c_str());
    QCOMPARE(result->addresses.front(), server.Url("/index.html"));
    QVERIFY(std::find(result->addresses.begin(), result->addresses.end(),
                      server.Url("/mods/chart.js")) != result->addresses.end());
    QVERIFY(result->document.find("<p id=\"module\">module ran</p>") != std::string::npos);
    QCOMPARE(result->canvases.size(), size_t{1});
    QVERIFY(result->canvases[0].png.rfind("\x89PNG", 0) == 0);
    QCOMPARE(CompanionsRunning(), 0);
  }

  void stopEndsTheRenderAtOnce_data() {
    QTest::addColumn<bool>("companion");
    QTest::newRow("companion program") << true;
    QTest::newRow("in process, from a worker thread") << false;
  }
  void stopEndsTheRenderAtOnce() {
    QFETCH(bool, companion);
    TestServer server;
    ServeScriptedSite(server);
    CompanionRenderer viaProgram(kCompanion);
    QObject home;
    browser::InProcessRenderer inProcess(&home);
    PageRenderer& renderer = companion ? static_cast<PageRenderer&>(viaProgram) : inProcess;
    std::stop_source stop;
    QElapsedTimer clock;
    clock.start();
    const RenderResult result =
        RenderOnWorker(renderer, RequestFor(server, "/poll.html", RenderMode::Record), stop, 1500);
    QVERIFY(clock.elapsed() < 4000);
    QVERIFY(!result);
    QCOMPARE(result.error().kind, RenderError::Kind::Stopped);
    // The companion and the browser it started are gone with it.
    QTRY_COMPARE_WITH_TIMEOUT(CompanionsRunning(), 0, 2000);
    // Once stopped, a render does not start.
    QCOMPARE(
        renderer.Render(RequestFor(server, "/index.html", RenderMode::Record), stop.get_token())
            .error()
            .kind,
        RenderError::Kind::Stopped);
  }

  void companionThatCannotRunGivesAReason() {
    std::stop_source stop;
    TempDir root;
    const std::string notAProgram = root.Folder() + "zandrel-render";
    zandrel::testing::WriteFileBytes(notAProgram, "not a program");
    for (const std::string& path : {root.Folder() + "none", notAProgram}) {
      CompanionRenderer renderer(path);
      RenderRequest request;
      request.pageAddress = "http://127.0.0.1:1/";
      const RenderResult result = renderer.Render(request, stop.get_token());
      QVERIFY(!result);
      QCOMPARE(result.error(), (RenderError{RenderError::Kind::NoCompanion, "zandrel-render"}));
    }
  }

  // The companion's failure comes back as the kind it was, with the browser's detail.
  void companionHandsBackTheKindOfFailure() {
    CompanionRenderer renderer(kCompanion);
    std::stop_source stop;
    RenderRequest request;
    request.pageAddress = "http://127.0.0.1:1/";
    request.timeout = std::chrono::seconds(5);
    const RenderResult result = renderer.Render(request, stop.get_token());
    QVERIFY(!result);
    QCOMPARE(result.error().kind, RenderError::Kind::LoadFailed);
    QVERIFY(!result.error().detail.empty());
    request.pageAddress = "ftp://127.0.0.1/";
    QCOMPARE(renderer.Render(request, stop.get_token()).error(),
             (RenderError{RenderError::Kind::NotHttp, {}}));
  }

  void companionKeepsNothingOnDisk() {
    TestServer server;
    ServeScriptedSite(server);
    TempDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) qunsetenv(name);
    CompanionRenderer renderer(kCompanion);
    std::stop_source stop;
    const RenderResult result =
        renderer.Render(RequestFor(server, "/index.html", RenderMode::Record), stop.get_token());
    qputenv("HOME", oldHome);
    QVERIFY2(result.has_value(), Why(result).c_str());
    QStringList left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
      left.append(QString::fromStdString(entry.path().string()));
    }
    QCOMPARE(left, QStringList());
  }

  void companionProgramAnswersInRecords() {
    TestServer server;
    ServeScriptedSite(server);
    const ProgramResult answered = RunCompanion(
        {}, QByteArray::fromStdString(
                EncodeRenderRequest(RequestFor(server, "/data/intro.md", RenderMode::Record))));
    QCOMPARE(answered.exitCode, 0);
    const auto result = DecodeRenderResult(answered.out.toStdString());
    QVERIFY(result.has_value());
    QVERIFY2(result->has_value(), Why(*result).c_str());
    QCOMPARE((*result)->addresses.front(), server.Url("/data/intro.md"));

    QCOMPARE(RunCompanion({}, "address 3\nhal").exitCode, 2);
    // Mistakes on the command line: exit 2 and the reason, then the usage.
    const struct {
      QStringList arguments;
      QString reason;
    } mistakes[] = {
        {{"--timeout", "0", "http://a.cn/"}, "--timeout 需要 1 到 3600 之间的秒数"},
        {{"http://a.cn/", "--timeout"}, "--timeout 需要秒数"},
        {{"--fast", "http://a.cn/"}, "未知选项 --fast"},
        {{"-x", "http://a.cn/"}, "未知选项 -x"},
        {{"http://a.cn/", "http://b.cn/"}, "只能加载一个网页"},
    };
    for (const auto& mistake : mistakes) {
      const ProgramResult refused = RunCompanion(mistake.arguments, {});
      QCOMPARE(refused.exitCode, 2);
      QVERIFY2(refused.err.startsWith("zandrel-render: " + mistake.reason + "\n\n用法: "),
               qPrintable(refused.err));
    }
    const ProgramResult version = RunCompanion({"--version"}, {});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QByteArray("zandrel-render v20130317\n"));
  }
};

int RunCompanionRendererTests(int argc, char** argv) {
  CompanionRendererTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "companion_renderer_test.moc"
