// The render step on a real local site: what the browser requested, the snapshot it took, and
// its bounds on pages that never go quiet, leave, ask for local files, are huge or eat memory.
#include "browser/page_render.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <string>

#include "app/render_step.h"
#include "browser_test_support.h"
#include "support/scripted_site.h"

using namespace zandrel;
using namespace zandrel::browser;
using zandrel::testing::ServeScriptedSite;
using zandrel::testing::TestServer;

namespace {

// Short bounds for the hostile pages, so that each ends in a few seconds.
HeadlessTimes ShortTimes() {
  HeadlessTimes times;
  // Only the scroll bound is shortened; the other HeadlessTimes fields keep their defaults.
  times.scrollMs = 2000;
  return times;
}

// Renders the page; the result, or the error Overdue when it does not finish.
RenderResult Render(const RenderRequest& request, HeadlessTimes times = {}) {
  PageRender render(request, times);
  QSignalSpy finished(&render, &PageRender::Finished);
  render.Start();
  // IsFinished is checked first because Finished may already have fired inside Start. The spy's
  // wait then sees no new signal and would run out its two minutes.
  if (!render.IsFinished() && !finished.wait(120000)) {
    return Failure(RenderError{RenderError::Kind::Overdue, "did not finish"});
  }
  return render.Result();
}

// What went wrong, for a failed check's message.
std::string Why(const RenderResult& result) {
  // Empty on success; otherwise the error kind's text and its detail.
  return result ? std::string() : RenderErrorText(result.error()) + " " + result.error().detail;
}

RenderRequest RequestFor(const TestServer& server, const std::string& path,
                         RenderMode mode = RenderMode::Record, int timeoutSeconds = 20) {
  // Defaults to Record mode and a 20-second timeout.
  RenderRequest request;
  request.pageAddress = server.Url(path);
  request.mode = mode;
  request.timeout = std::chrono::seconds(timeoutSeconds);
  return request;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

size_t IndexOf(const std::vector<std::string>& list, const std::string& item) {
  // Gives list.size() when the item is absent, so a missing entry sorts after every present one.
  return static_cast<size_t>(std::find(list.begin(), list.end(), item) - list.begin());
}

}  // namespace

class PageRenderTest : public QObject {
  Q_OBJECT

 private slots:
  void recordsWhatScriptsAskFor() {
    TestServer server;
    ServeScriptedSite(server);
    const RenderResult result = Render(RequestFor(server, "/index.html"));
    QVERIFY2(result.has_value(), Why(result).c_str());
    QVERIFY(!result->timedOut);
    // Record mode produces no document.
    QVERIFY(result->document.empty());
    const std::vector<std::string>& recorded = result->addresses;
    // The page itself is the first recorded address.
    QCOMPARE(recorded.front(), server.Url("/index.html"));
    for (const char* path : {"/js/app.js", "/data/intro.md", "/img/built-2.png", "/mods/chart.js",
                             "/img/lazy.png", "/fonts/shown.woff2"}) {
      // The failure message names the path that is missing.
      QVERIFY2(Has(recorded, server.Url(path)), path);
    }
    // In the order asked for: the script before what it fetched.
    QVERIFY(IndexOf(recorded, server.Url("/js/app.js")) <
            IndexOf(recorded, server.Url("/data/intro.md")));
    // Each once.
    std::vector<std::string> sorted = recorded;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, adjacent_find finds any address recorded twice.
    QVERIFY(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    QVERIFY(result->seconds > 0);
  }

  void snapshotHoldsWhatTheBrowserBuilt() {
    TestServer server;
    ServeScriptedSite(server);
    const RenderResult result = Render(RequestFor(server, "/index.html", RenderMode::Snapshot));
    QVERIFY2(result.has_value(), Why(result).c_str());
    const QString document = QString::fromStdString(result->document);
    // The snapshot starts with the doctype and the html tag, and ends with the closing html tag.
    QVERIFY(document.startsWith("<!DOCTYPE html>\n<html>"));
    QVERIFY(document.endsWith("</html>"));
    for (const char* part : {
             "<div id=\"content\">Fetched intro text\n</div>",
             "<p id=\"module\">module ran</p>",
             "<img src=\"img/built-2.png\">",
             // The canvas as an image of its pixels, with its attributes, in the canvas's box.
             "<img id=\"chart\" class=\"plot\" width=\"40\" height=\"30\" style=\"display: "
             "inline; box-sizing: content-box; vertical-align: baseline; width: 40px; height: "
             "30px; border: 1px solid\" src=\"images/canvas-1.png\">",
             // Form values as attributes; a password is not written to disk.
             "<input id=\"name\" value=\"typed\">",
             "<input type=\"password\" id=\"secret\">",
             "<input type=\"checkbox\" id=\"agree\" checked=\"\">",
             "<textarea id=\"note\">a note</textarea>",
             // The rules the browser holds, the inserted one first.
             "<style id=\"rules\">body { margin: 7px; }\np { color: rgb(51, 51, 51); }</style>",
             // Scripts inert, their type kept.
             "<script src=\"js/app.js\" type=\"text/x-inert\"></script>",
             "<script type=\"text/x-inert\" data-type=\"module\">",
             // The lazy image has loaded.
             "data-src=\"img/lazy.png\" width=\"10\" height=\"10\" alt=\"\" src=\"img/lazy.png\"",
         }) {
      // Each fragment must appear exactly as written; the message names the missing one.
      QVERIFY2(document.contains(QString::fromUtf8(part)), part);
    }
    // This string must appear nowhere in the snapshot, in line with the password input above being
    // written with no value.
    QVERIFY(!document.contains("hunter2"));
    QCOMPARE(result->canvases.size(), size_t{1});
    // Exactly one canvas is saved, under the name that the snapshot's img src points to in
    // images/.
    QCOMPARE(result->canvases[0].name, std::string("canvas-1.png"));
    const QImage canvas =
        QImage::fromData(QByteArray::fromStdString(result->canvases[0].png), "PNG");
    QCOMPARE(canvas.size(), QSize(40, 30));
    // The decoded PNG keeps the canvas's 40×30 size; its centre pixel at (20, 15) is checked for
    // colour.
    QCOMPARE(canvas.pixelColor(20, 15), QColor(0xcc, 0, 0));
  }

  // Open shadow trees are written as templates that build them again when the snapshot is
  // opened, with their adopted rules; the document's adopted rules end its head.
  void snapshotHoldsShadowTreesAndAdoptedRules() {
    TestServer server;
    ServeScriptedSite(server);
    const RenderResult result = Render(RequestFor(server, "/shadow.html", RenderMode::Snapshot));
    QVERIFY2(result.has_value(), Why(result).c_str());
    const QString document = QString::fromStdString(result->document);
    for (const char* part : {
             "<div id=\"host\"><template shadowroot=\"open\" shadowrootmode=\"open\">"
             "<style>.inside { color: rgb(1, 2, 3); }</style>"
             "<p class=\"inside\">shadow text</p><img src=\"img/built-2.png\">",
             "<span id=\"inner\"><template shadowroot=\"open\" shadowrootmode=\"open\">"
             "<b>nested</b></template></span>",
             "<input id=\"field\" value=\"typed inside\">",
             "<style>body { margin: 3px; }</style></head>",
             "<script type=\"text/x-inert\">",
         }) {
      QVERIFY2(document.contains(QString::fromUtf8(part)), part);
    }
    // Opened in the browser, the snapshot has its shadow trees again.
    std::string reopened = result->document;
    // Adds a script just before the last </body>. It reports through a fetch query whether the
    // host's shadow root came back with its .inside element and its nested shadow root;
    // "built-nested" means both did.
    reopened.insert(reopened.rfind("</body>"),
                    "<script>var t = document.getElementById('host').shadowRoot;"
                    "fetch('/report?' + (t && t.querySelector('.inside') ? 'built' : 'flat') + "
                    "(t && t.getElementById('inner').shadowRoot ? '-nested' : ''));</script>");
    // The altered snapshot is served by the same server and rendered in Record mode, so the
    // report's fetch shows up among the recorded addresses.
    server.Serve("/reopened.html", reopened, "text/html");
    const RenderResult again = Render(RequestFor(server, "/reopened.html"));
    QVERIFY2(again.has_value(), Why(again).c_str());
    QVERIFY(Has(again->addresses, server.Url("/report?built-nested")));
  }

  void sendsTheRunsCookies() {
    TestServer server;
    ServeScriptedSite(server);
    RenderRequest request = RequestFor(server, "/index.html");
    request.cookies = {{"127.0.0.1", "/", false, false, 0, "sid", "s1"},
                       {"127.0.0.1", "/data", false, true, 0, "deep", "d2"}};
    QVERIFY(Render(request).has_value());
    bool pageHadCookie = false;
    for (const auto& sent : server.Requests()) {
      const std::string cookie = sent.Header("Cookie");
      // The page request must carry exactly "sid=s1"; the /data cookie's path does not cover
      // /index.html.
      if (sent.path == "/index.html") pageHadCookie = cookie == "sid=s1";
      if (sent.path == "/data/intro.md") {
        // Under /data the deep cookie must be present, possibly alongside sid.
        QVERIFY(cookie.find("deep=d2") != std::string::npos);
      }
    }
    QVERIFY(pageHadCookie);
  }

  void hostilePagesStayBounded_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("timesOut");
    // Of these rows, only the polling page is expected to hit its timeout.
    QTest::newRow("polls forever") << "/poll.html" << true;
    QTest::newRow("leaves and opens windows") << "/away.html" << false;
    QTest::newRow("asks for a local file") << "/passwd.html" << false;
    QTest::newRow("200,000 elements") << "/big.html" << false;
  }
  void hostilePagesStayBounded() {
    QFETCH(QString, path);
    QFETCH(bool, timesOut);
    TestServer server;
    ServeScriptedSite(server);
    QElapsedTimer clock;
    clock.start();
    const RenderResult result =
        Render(RequestFor(server, path.toStdString(), RenderMode::Snapshot, timesOut ? 2 : 20),
               ShortTimes());
    QVERIFY2(result.has_value(), Why(result).c_str());
    QCOMPARE(result->timedOut, timesOut);
    // Within its bounds: the wait for quiet, the scroll, and some room for the browser.
    QVERIFY(clock.elapsed() < (timesOut ? 2000 : 20000) + 2000 + 15000);
    for (const std::string& address : result->addresses) {
      QVERIFY2(address.rfind("http://", 0) == 0, address.c_str());
    }
    for (const auto& sent : server.Requests()) {
      // No request may reach kElsewherePath or /leak, and no target may contain "popup".
      QVERIFY2(sent.path != zandrel::testing::kElsewherePath, sent.target.c_str());
      QVERIFY2(sent.path != "/leak", sent.target.c_str());
      QVERIFY2(sent.target.find("popup") == std::string::npos, sent.target.c_str());
    }
    const QString document = QString::fromStdString(result->document);
    if (path == "/away.html") QVERIFY(document.contains("<p>stays</p>"));
    // All 200000 elements must reach the snapshot.
    if (path == "/big.html") QCOMPARE(document.count("<i>"), 200000);
  }

  void pageThatEatsMemoryFailsTheRender() {
    TestServer server;
    ServeScriptedSite(server);
    HeadlessTimes times = ShortTimes();
    times.memoryLimitMb = 300;
    const RenderResult result =
        Render(RequestFor(server, "/hog.html", RenderMode::Snapshot), times);
    QVERIFY(!result);
    // The error detail repeats the 300 MB limit as text.
    QCOMPARE(result.error(), (RenderError{RenderError::Kind::MemoryLimit, "300"}));
  }

  void pageThatCannotLoadFails_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<RenderError::Kind>("kind");
    // Port 1 is taken to have no listener, so loading fails.
    QTest::newRow("nothing listens") << "http://127.0.0.1:1/" << RenderError::Kind::LoadFailed;
    QTest::newRow("not http") << "file:///etc/passwd" << RenderError::Kind::NotHttp;
  }
  void pageThatCannotLoadFails() {
    QFETCH(QString, address);
    QFETCH(RenderError::Kind, kind);
    RenderRequest request;
    request.pageAddress = address.toStdString();
    // Only the address is set; mode and timeout keep the RenderRequest defaults.
    const RenderResult result = Render(request, ShortTimes());
    QVERIFY(!result);
    QCOMPARE(result.error().kind, kind);
  }

  void stopEndsTheRenderAtOnce() {
    TestServer server;
    ServeScriptedSite(server);
    // Uses the default HeadlessTimes and the page that never goes quiet.
    PageRender render(RequestFor(server, "/poll.html", RenderMode::Record, 20));
    QSignalSpy finished(&render, &PageRender::Finished);
    render.Start();
    // Half a second lets the render get under way before Stop.
    QTest::qWait(500);
    QElapsedTimer clock;
    clock.start();
    render.Stop();
    // Finished has fired once by the time Stop returns, without any wait.
    QCOMPARE(finished.size(), 1);
    QVERIFY(clock.elapsed() < 1000);
    // A stopped render leaves an error result of kind Stopped.
    QVERIFY(!render.Result());
    QCOMPARE(render.Result().error().kind, RenderError::Kind::Stopped);
  }
};

int RunPageRenderTests(int argc, char** argv) {
  PageRenderTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "page_render_test.moc"
