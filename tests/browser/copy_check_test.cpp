// The copy check on small saved copies in a temporary folder: the check in the embedded browser,
// and the zandrel-check program around it.
#include "browser/copy_check.h"

#include <unistd.h>

#include <QMap>
#include <QObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <filesystem>
#include <string>

#include "browser/copy_check_report.h"
#include "browser_test_support.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

using namespace zandrel::browser;
using zandrel::testing::TempDir;
using zandrel::testing::TestServer;
using zandrel::testing::WriteFileBytes;

namespace {

// A saved copy: file path under the copy's folder -> bytes. In paths, contents and expectations,
// "PORT" stands for the local server's port and "ROOT" for the folder that holds the copy's
// folder "copy/".
using Files = QMap<QString, QString>;

// Shared by both copies, so the font is missing only where fonts/t.woff2 is not written. The url
// is resolved from css/, so ../fonts/t.woff2 lands on fonts/t.woff2 in the copy's folder, and the
// expected name drops the ?v=4 query and #iefix fragment.
const QString kFontStylesheet = QStringLiteral(
    "@font-face { font-family: T; src: url(../fonts/t.woff2?v=4#iefix) format(\"woff2\"); }\n"
    "body { font-family: T; }\n");

// The copy of the first example: an existing stylesheet, a missing image, a missing font named
// by the stylesheet, and a script still on the web.
const Files kIncompleteCopy = {
    {"index.html",
     "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"css/style.css\">"
     "<script src=\"http://127.0.0.1:PORT/js/a.js\"></script></head>"
     "<body><p>字体 text</p><img src=\"images/gone.png\"></body></html>"},
    {"css/style.css", kFontStylesheet},
};
// Every expected list in this file is in ascending order, and QCOMPARE on lists compares order as
// well as items, so the check must report in that order.
const QStringList kIncompleteMissing = {"fonts/t.woff2", "images/gone.png"};
// PORT is filled in from the test server's port once it is known, since each run gets a different
// port.
const QStringList kIncompleteWeb = {"http://127.0.0.1:PORT/js/a.js"};

// Everything it asks for is there; a link to the web is not a load, nor is a data: image.
const Files kCompleteCopy = {
    {"index.html",
     "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"css/style.css\">"
     "<script src=\"js/a.js\"></script></head>"
     "<body><p>字体 text</p><img src=\"images/a%20b.png?v=2#top\">"
     "<img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\">"
     "<a href=\"http://127.0.0.1:PORT/next.html\">next</a>"
     "<div style=\"height:5000px\"></div><img loading=\"lazy\" src=\"images/below.png\">"
     "</body></html>"},
    {"css/style.css", kFontStylesheet},
    {"fonts/t.woff2", "not really a font"},
    {"js/a.js", "var a = 1;"},
    {"images/a b.png", "not really a picture"},
    {"images/below.png", "not really a picture"},
};

QString Filled(QString text, int port, const QString& root) {
  return text.replace("PORT", QString::number(port)).replace("ROOT", root);
}

// Takes the list by value and returns the filled copy; the caller's expectations stay as written.
QStringList Filled(QStringList list, int port, const QString& root) {
  for (QString& item : list) item = Filled(item, port, root);
  return list;
}

// Writes the copy under root/copy/; the page file's path.
QString WriteCopy(const TempDir& root, const Files& files, int port) {
  // The copy sits one folder below the temporary root, so a page can name ../outside.png and still
  // stay inside the temporary folder.
  const std::filesystem::path folder = root.path() / "copy";
  // Only the listed files are written, so a folder whose files were all removed from the map does
  // not exist afterwards.
  for (auto file = files.begin(); file != files.end(); ++file) {
    const std::filesystem::path path = folder / file.key().toStdString();
    // Keys hold subfolders such as "images/a b.png", so each file's folder is made before writing.
    std::filesystem::create_directories(path.parent_path());
    // ROOT is filled with an empty string here; file contents only use PORT.
    WriteFileBytes(path, Filled(file.value(), port, {}).toStdString());
  }
  // Always names index.html, even when the map has none; callers that move the page elsewhere
  // ignore this value.
  return QString::fromStdString((folder / "index.html").string());
}

// The text that stands for ROOT in expectations and arguments; the copy itself is at this path
// plus "/copy".
QString RootOf(const TempDir& root) { return QString::fromStdString(root.path().string()); }

// Disk opens the page file directly; Served goes through StartServed, which can fail before any
// load.
enum class Form { Disk, Served };

// The check of the page in a view of its own; false when it does not finish.
bool Check(const QString& pageFile, CopyCheckFindings& findings, Form form = Form::Disk) {
  QWebEngineView view;
  view.resize(1024, 768);
  view.show();
  // The check works on this view's page; the view outlives it because it is declared first.
  CopyCheck check(&view);
  // The spy is made before starting, because a QSignalSpy records only signals emitted after it
  // exists.
  QSignalSpy finished(&check, &CopyCheck::Finished);
  if (form == Form::Disk) {
    check.Start(pageFile);
  } else if (!check.StartServed(pageFile)) {
    return false;
  }
  // Sixty seconds covers the late-loads row, whose script keeps loading for 2.4 s after the page's
  // load.
  if (!finished.wait(60000)) return false;
  findings = check.Findings();
  return true;
}

// A copy whose script fetches its content and builds an image's path: it works when served, and
// from disk the browser refuses the fetch.
const Files kScriptedCopy = {
    {"index.html",
     "<html><head><meta charset=\"utf-8\"></head><body><div id=\"text\"></div>"
     "<script>"
     "fetch('data/content.json').then(function (r) { return r.json(); }).then(function (d) {"
     "  document.getElementById('text').textContent = d.text;"
     "  var img = document.createElement('img');"
     "  img.src = ['images', d.image + '.png'].join('/');"
     "  document.body.appendChild(img);"
     "  if (d.web) fetch(d.web).catch(function () {});"
     "});"
     "</script></body></html>"},
    {"data/content.json", "{\"text\": \"fetched\", \"image\": \"built\"}"},
    {"images/built.png", "not really a picture"},
};

// exitCode stays -1 for a program that timed out or crashed, so an exit-code check fails instead
// of passing by chance.
struct ProgramResult {
  int exitCode = -1;
  QString out;
  QString err;
};

// zandrel-check run as a user would: no display and nothing asked of the platform; as root,
// without the browser switches the tests set for themselves.
ProgramResult RunProgram(const QStringList& arguments) {
  // Starts from this process's environment, so everything else, such as PATH and HOME, is handed
  // on unchanged.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    environment.remove(QString::fromLatin1(name));
  }
  if (geteuid() == 0) environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
  QProcess program;
  program.setProcessEnvironment(environment);
  // ZANDREL_CHECK_PATH is a build-time macro giving the program's path.
  program.start(QStringLiteral(ZANDREL_CHECK_PATH), arguments);
  // After 90 s the program is killed and reaped, and the empty result returned carries exitCode
  // -1.
  if (!program.waitForFinished(90000)) {
    program.kill();
    program.waitForFinished();
    return {};
  }
  // A crashed program gives -1 rather than whatever exit code Qt reports for it.
  const int exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  return {exitCode, QString::fromUtf8(program.readAllStandardOutput()),
          QString::fromUtf8(program.readAllStandardError())};
}

}  // namespace

class CopyCheckTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row pairs a copy with the missing file names and web addresses the check must report,
  // before PORT and ROOT are filled.
  void findsWhatTheBrowserCannotLoad_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QStringList>("web");
    QTest::newRow("stylesheet there, image and font missing, script on the web")
        << kIncompleteCopy << kIncompleteMissing << kIncompleteWeb;
    // Covers encoded spaces, query and fragment, a data: image, a link that is never followed and
    // a lazy image that exists.
    QTest::newRow("complete copy") << kCompleteCopy << QStringList() << QStringList();
    // Names as the browser asks for them: query and fragment aside, escapes decoded; a path
    // outside the copy's folder in full.
    QTest::newRow("names") << Files{{"index.html",
                                     "<html><body><img src=\"images/a%20b.png?v=2#x\">"
                                     "<img src=\"images/%E5%9B%BE.png?x=1\">"
                                     "<img src=\"images/%E5%9B%BE.png\">"
                                     "<img src=\"../outside.png\">"
                                     "<img src=\"http://127.0.0.1:PORT/img/x.png#frag\">"
                                     "<img src=\"HTTP://127.0.0.1:PORT/img/x.png\">"
                                     "</body></html>"},
                                    {"images/a b.png", "picture"}}
                           << QStringList{"ROOT/outside.png", "images/图.png"}
                           << QStringList{"http://127.0.0.1:PORT/img/x.png"};
    // Loads that come after the page's own load: lazy images far below, and requests a script
    // makes later, one every 0.6 s for 2.4 s (longer than one quiet second after the load), to
    // files, the web and a socket.
    QTest::newRow("late loads")
        << Files{{"index.html",
                  "<html><body><div style=\"height:8000px\"></div>"
                  "<img loading=\"lazy\" src=\"images/below.png\">"
                  "<script>var n = 0;"
                  "function next() {"
                  "  new Image().src = 'images/late' + (++n) + '.png';"
                  "  if (n < 4) { setTimeout(next, 600); return; }"
                  "  fetch('https://127.0.0.1:PORT/api').catch(function () {});"
                  "  try { new WebSocket('ws://127.0.0.1:PORT/live'); } catch (e) {}"
                  "}"
                  "window.addEventListener('load', function () { setTimeout(next, 600); });"
                  "</script></body></html>"}}
        << QStringList{"images/below.png", "images/late1.png", "images/late2.png",
                       "images/late3.png", "images/late4.png"}
        << QStringList{"https://127.0.0.1:PORT/api", "ws://127.0.0.1:PORT/live"};
  }
  // Checks from disk: names inside the copy are relative to its folder, and a name outside it
  // comes back as a full path under ROOT.
  void findsWhatTheBrowserCannotLoad() {
    QFETCH(Files, files);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, web);
    TestServer server;  // the web addresses point here; blocked, none of them arrives
    TempDir root;
    const QString page = WriteCopy(root, files, server.port());

    CopyCheckFindings findings;
    // A check that does not finish within the wait fails here, before any findings are compared.
    QVERIFY(Check(page, findings));
    QCOMPARE(findings.missing, Filled(missing, server.port(), RootOf(root)));
    QCOMPARE(findings.web, Filled(web, server.port(), RootOf(root)));
    QVERIFY(!findings.timedOut);
    // In every row Complete() agrees with both lists being empty.
    QCOMPARE(findings.Complete(), missing.isEmpty() && web.isEmpty());
    // Zero requests shows that web addresses are reported without being fetched.
    QCOMPARE(server.Requests().size(), std::size_t{0});
  }

  // kScriptedCopy builds its image path only after the fetch succeeds, so these rows need the
  // served form.
  void servedCheckFindsWhatTheServedPageCannotLoad_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QStringList>("web");
    QTest::newRow("complete when served") << kScriptedCopy << QStringList() << QStringList();
    Files noImage = kScriptedCopy;
    noImage.remove("images/built.png");
    QTest::newRow("built image missing")
        << noImage << QStringList{"images/built.png"} << QStringList();
    // Without the data file the fetch fails, the image is never built, and only the data file is
    // reported.
    Files noData = kScriptedCopy;
    noData.remove("data/content.json");
    QTest::newRow("fetched file missing")
        << noData << QStringList{"data/content.json"} << QStringList();
    Files toWeb = kScriptedCopy;
    // The data's web field makes the script fetch from the test server, a host other than the one
    // serving the copy, so it is reported as web.
    toWeb["data/content.json"] =
        "{\"text\": \"t\", \"image\": \"built\", \"web\": \"http://127.0.0.1:PORT/api.json\"}";
    QTest::newRow("fetch to another host")
        << toWeb << QStringList() << QStringList{"http://127.0.0.1:PORT/api.json"};
  }
  void servedCheckFindsWhatTheServedPageCannotLoad() {
    QFETCH(Files, files);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, web);
    TestServer server;  // stands for the web: a port of 127.0.0.1 other than the copy's
    TempDir root;
    const QString page = WriteCopy(root, files, server.port());

    CopyCheckFindings findings;
    QVERIFY(Check(page, findings, Form::Served));
    QCOMPARE(findings.missing, Filled(missing, server.port(), RootOf(root)));
    QCOMPARE(findings.web, Filled(web, server.port(), RootOf(root)));
    QVERIFY(!findings.timedOut);
    QCOMPARE(server.Requests().size(), std::size_t{0});
  }

  // Lines start with a summary that has both counts, then one line per missing file and one per
  // web address in list order. The JSON has the two keys in that order, with no spaces.
  void linesAndJsonSayWhatWasFound() {
    CopyCheckFindings findings;
    findings.missing = QStringList{"fonts/t.woff2", "images/图.png"};
    findings.web = QStringList{"http://a.cn/x.js"};
    QCOMPARE(CopyCheckLines(findings),
             (QStringList{"副本检查：缺少本地文件 2 个，仍访问网络 1 个", "缺少： fonts/t.woff2",
                          "缺少： images/图.png", "联网： http://a.cn/x.js"}));
    QCOMPARE(QString::fromUtf8(CopyCheckJson(findings)),
             QStringLiteral("{\"missing\":[\"fonts/t.woff2\",\"images/图.png\"],"
                            "\"web\":[\"http://a.cn/x.js\"]}"));
    // Empty findings still give the summary line with zero counts and two empty arrays.
    QCOMPARE(CopyCheckLines({}), QStringList{"副本检查：缺少本地文件 0 个，仍访问网络 0 个"});
    QCOMPARE(QString::fromUtf8(CopyCheckJson({})), QStringLiteral("{\"missing\":[],\"web\":[]}"));
  }

  // The program exits 1 when anything is found and 0 for a complete copy. Each output line, the
  // JSON included, ends with a newline.
  void programPrintsTheFindings() {
    TestServer server;
    TempDir root;
    const QString page = WriteCopy(root, kIncompleteCopy, server.port());
    const QString port = QString::number(server.port());

    const ProgramResult lines = RunProgram({page});
    QCOMPARE(lines.exitCode, 1);
    QCOMPARE(lines.out,
             "副本检查：缺少本地文件 2 个，仍访问网络 1 个\n"
             "缺少： fonts/t.woff2\n"
             "缺少： images/gone.png\n"
             "联网： http://127.0.0.1:" +
                 port + "/js/a.js\n");

    const ProgramResult json = RunProgram({"--json", page});
    QCOMPARE(json.exitCode, 1);
    QCOMPARE(json.out,
             "{\"missing\":[\"fonts/t.woff2\",\"images/gone.png\"],"
             "\"web\":[\"http://127.0.0.1:" +
                 port + "/js/a.js\"]}\n");
    // The separate program also blocks the web address rather than fetching it.
    QCOMPARE(server.Requests().size(), std::size_t{0});

    TempDir completeRoot;
    const QString complete = WriteCopy(completeRoot, kCompleteCopy, server.port());
    const ProgramResult clean = RunProgram({complete});
    QCOMPARE(clean.exitCode, 0);
    QCOMPARE(clean.out, QStringLiteral("副本检查：缺少本地文件 0 个，仍访问网络 0 个\n"));
  }

  // The built image is left out, so only images/built.png can be missing once the data file loads.
  void programChecksTheServedCopy() {
    TestServer server;
    TempDir root;
    Files files = kScriptedCopy;
    files.remove("images/built.png");
    const QString page = WriteCopy(root, files, server.port());

    const ProgramResult served = RunProgram({"--served", page});
    QCOMPARE(served.exitCode, 1);
    QCOMPARE(served.out, QStringLiteral("副本检查：缺少本地文件 1 个，仍访问网络 0 个\n"
                                        "缺少： images/built.png\n"));
    const ProgramResult json = RunProgram({"--json", "--served", page});
    QCOMPARE(json.exitCode, 1);
    QCOMPARE(json.out, QStringLiteral("{\"missing\":[\"images/built.png\"],\"web\":[]}\n"));

    // The images folder does not exist, because its only file was removed before WriteCopy ran.
    std::filesystem::create_directories(root.path() / "copy/images");
    WriteFileBytes(root.path() / "copy/images/built.png", "picture");
    // The same copy, checked again after the image is written, now exits 0.
    const ProgramResult complete = RunProgram({"--served", page});
    QCOMPARE(complete.exitCode, 0);
    QCOMPARE(complete.out, QStringLiteral("副本检查：缺少本地文件 0 个，仍访问网络 0 个\n"));
    QCOMPARE(server.Requests().size(), std::size_t{0});
  }

  // A site whose page names files of the folders above it is checked with the site's folder
  // served.
  void programServesTheRootItIsGiven() {
    // The page moves to sub/page.html and its paths gain "../", so it reaches files in the folder
    // above its own.
    TestServer server;
    TempDir root;
    Files files = kScriptedCopy;
    files.insert("sub/page.html", files.take("index.html")
                                      .replace("'data/", "'../data/")
                                      .replace("['images'", "['../images'"));
    WriteCopy(root, files, server.port());
    const QString site = RootOf(root) + "/copy";
    const QString page = site + "/sub/page.html";

    // Without --root only copy/sub is served, so ../data/content.json is missing, and the image
    // that the fetched data would build is never asked for.
    const ProgramResult pageFolder = RunProgram({"--json", "--served", page});
    QCOMPARE(pageFolder.exitCode, 1);
    QCOMPARE(pageFolder.out, QStringLiteral("{\"missing\":[\"data/content.json\"],\"web\":[]}\n"));
    // With the site's folder served, both the data file and the built image load.
    const ProgramResult siteFolder = RunProgram({"--json", "--served", "--root", site, page});
    QCOMPARE(siteFolder.exitCode, 0);
    QCOMPARE(siteFolder.out, QStringLiteral("{\"missing\":[],\"web\":[]}\n"));
    // The --root=FOLDER form, with a trailing slash, is accepted as well.
    QCOMPARE(RunProgram({"--served", "--root=" + site + "/", page}).exitCode, 0);
    QCOMPARE(server.Requests().size(), std::size_t{0});
  }

  void programRefusesWhatItCannotCheck_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    // ROOT in these rows becomes the temporary folder, which holds index.html and an empty folder
    // other/.
    QTest::newRow("no page") << QStringList() << "缺少网页文件";
    QTest::newRow("root without served")
        << QStringList{"--root", "ROOT", "ROOT/index.html"} << "--root 只能与 --served 一起使用";
    QTest::newRow("root without folder")
        << QStringList{"--served", "ROOT/index.html", "--root"} << "--root 缺少文件夹";
    QTest::newRow("root not holding the page")
        << QStringList{"--served", "--root", "ROOT/other", "ROOT/index.html"}
        << "网页文件不在文件夹 ROOT/other 中";
    QTest::newRow("unknown option") << QStringList{"--fast", "index.html"} << "未知选项 --fast";
    QTest::newRow("unknown short option") << QStringList{"-q", "index.html"} << "未知选项 -q";
    QTest::newRow("two pages") << QStringList{"a.html", "b.html"} << "只能检查一个网页文件";
    QTest::newRow("page file missing")
        << QStringList{"ROOT/none/index.html"} << "找不到网页文件 ROOT/none/index.html";
    // A folder given as the page gets the same message as a missing file.
    QTest::newRow("a folder") << QStringList{"ROOT"} << "找不到网页文件 ROOT";
  }
  // The port is 0 because no row's arguments use PORT.
  void programRefusesWhatItCannotCheck() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    TempDir root;
    WriteFileBytes(root.path() / "index.html", "<p>page</p>");
    std::filesystem::create_directories(root.path() / "other");
    const ProgramResult result = RunProgram(Filled(arguments, 0, RootOf(root)));
    // Every refusal exits 2, writes nothing to standard output, and starts standard error with the
    // program's name and the reason.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith("zandrel-check: " + Filled(reason, 0, RootOf(root)) + "\n"),
             qPrintable(result.err));
  }

  // Help goes to standard output with exit 0, unlike the refusals above.
  void programTellsItsUseAndVersion() {
    const ProgramResult help = RunProgram({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith("用法: zandrel-check [选项] 网页文件\n"));
    QVERIFY(help.out.contains("--json"));
    const ProgramResult version = RunProgram({"--version"});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QStringLiteral("zandrel-check v20130317\n"));
  }
};

// Returns qExec's count of failed tests; main adds it to the other groups' counts, and a nonzero
// total makes that program exit 1.
int RunCopyCheckTests(int argc, char** argv) {
  CopyCheckTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "copy_check_test.moc"
