// The start-up update check against local update pages.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>

#include "gui_test_support.h"
#include "support/http_server.h"
#include "support/raw_server.h"
#include "support/temp_dir.h"

using namespace zandrel::gui;
using namespace zandrel::gui::testing;
using zandrel::testing::RawConnection;
using zandrel::testing::RawServer;
using zandrel::testing::Response;
using zandrel::testing::TempDir;
using zandrel::testing::TestServer;

namespace {

const std::string kNewerPage =
    "<html><head><meta charset=\"utf-8\"></head><body>[版本]v20140101[/版本]<ul>"
    "<li>[更新内容]修复了样式表图片的保存路径[/更新内容]</li>"
    "<li>[更新内容]新增网站登录[/更新内容]</li>"
    "<li>[更新内容]修复了样式表图片的保存路径[/更新内容]</li></ul></body></html>";

const QString kNewerMessage = QStringLiteral(
    "当前软件有更新：\n"
    "当前版本号：v20130317\n"
    "最新版本号：v20140101\n"
    "\n"
    "此次更新内容：\n"
    "1、修复了样式表图片的保存路径\n"
    "2、新增网站登录\n"
    "\n"
    "是否立即更新？\"是\"立即打开更新页，\"否\"下次再更新。");

struct Check {
  TempDir folder;
  RecordingDesktop desktop;
  std::unique_ptr<MainWindow> window;

  explicit Check(const std::string& updatePage, bool answerYes = false) {
    desktop.answerYes = answerYes;
    window = std::make_unique<MainWindow>(TestOptions(
        desktop, QString::fromStdString(folder.Folder()), QString::fromStdString(updatePage)));
    window->show();
  }
  // Waits for the check to end; its result, or false when it did not end.
  bool Offered(bool* ended) const {
    QSignalSpy finished(window.get(), &MainWindow::UpdateCheckFinished);
    *ended = finished.wait(60000);
    return *ended && finished.front().front().toBool();
  }
};

}  // namespace

class UpdateCheckTest : public QObject {
  Q_OBJECT

 private slots:
  void newerVersionIsOffered_data() {
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("yes opens the update page") << true;
    QTest::newRow("no does nothing more") << false;
  }
  void newerVersionIsOffered() {
    QFETCH(bool, answerYes);
    TestServer server;
    server.Serve("/update.html", kNewerPage, "text/html");
    Check check(server.Url("/update.html"), answerYes);
    bool ended = false;
    QVERIFY(check.Offered(&ended));
    QCOMPARE(check.desktop.questions, (QList<Shown>{{"软件有更新", kNewerMessage}}));
    const QList<QUrl> opened =
        answerYes ? QList<QUrl>{QUrl(Q(server.Url("/update.html")))} : QList<QUrl>{};
    QCOMPARE(check.desktop.opened, opened);
    QCOMPARE(server.CountOf("/update.html"), std::size_t{1});
  }

  void nothingIsShown_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("same version") << 200 << "<p>[版本]v20130317[/版本][更新内容]x[/更新内容]</p>";
    QTest::newRow("no version on the page") << 200 << "<p>[更新内容]x[/更新内容]</p>";
    QTest::newRow("error page with a version") << 404 << "[版本]v20990101[/版本]";
  }
  void nothingIsShown() {
    QFETCH(int, status);
    QFETCH(QString, body);
    TestServer server;
    server.Serve("/update.html",
                 Response{status, {{"Content-Type", "text/html"}}, body.toStdString()});
    Check check(server.Url("/update.html"));
    bool ended = false;
    QVERIFY(!check.Offered(&ended));
    QVERIFY(ended);
    QVERIFY(check.desktop.questions.isEmpty());
    QVERIFY(check.desktop.opened.isEmpty());
  }

  void unreachablePageShowsNothing() {
    const int port = zandrel::testing::UnusedPort();
    Check check("http://127.0.0.1:" + std::to_string(port) + "/update.html");
    bool ended = false;
    QVERIFY(!check.Offered(&ended));
    QVERIFY(ended);
    QVERIFY(check.desktop.questions.isEmpty());
  }

  // A page that never answers: the window goes on working, and closes without waiting for it.
  void stalledPageDoesNotBlockTheWindow() {
    RawServer server([](RawConnection& connection) {
      connection.ReadRequestHead();
      connection.Wait(std::chrono::minutes(5));
    });
    auto check = std::make_unique<Check>(server.Url("/update.html"));
    QSignalSpy finished(check->window.get(), &MainWindow::UpdateCheckFinished);
    QTRY_COMPARE_WITH_TIMEOUT(server.RequestHeads().size(), std::size_t{1}, 30000);

    QGuiApplication::clipboard()->setText(QStringLiteral("http://example.com/"));
    QTest::mouseClick(Control<QPushButton>(*check->window, "按钮_粘贴"), Qt::LeftButton);
    QCOMPARE(Control<QLineEdit>(*check->window, "编辑框_网页地址")->text(),
             QStringLiteral("http://example.com/"));
    QTest::qWait(200);
    QCOMPARE(finished.size(), 0);

    // Closing cancels the fetch at once: waiting for the page would take the 30 s of the
    // low-speed limit (the server stalls for minutes). Nothing is asked.
    const auto start = std::chrono::steady_clock::now();
    check.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    QVERIFY2(took < std::chrono::seconds(5),
             qPrintable(QString::number(std::chrono::duration<double>(took).count())));
    QCOMPARE(finished.size(), 0);
  }
};

int RunUpdateCheckTests(int argc, char** argv) {
  UpdateCheckTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "update_check_test.moc"
