// The login window, driven offscreen against a local site whose pages need a sign-in cookie.
#include "gui/login_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <atomic>
#include <memory>
#include <string>

#include "gui/window_frame.h"
#include "gui_test_support.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

using namespace zandrel::gui;
using namespace zandrel::gui::testing;
using zandrel::testing::ReadFileBytes;
using zandrel::testing::RecordedRequest;
using zandrel::testing::Response;
using zandrel::testing::TempDir;
using zandrel::testing::TestServer;

namespace {

// The content starts with the eight-byte PNG signature and is followed by plain text, so the saved
// file can be compared byte for byte.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + "members only";
// SignedIn looks for this text anywhere in the Cookie header, so other cookies sent with it do not
// matter.
const std::string kSessionCookie = "sid=alice-7f3a";

bool SignedIn(const RecordedRequest& request) {
  return request.Header("Cookie").find(kSessionCookie) != std::string::npos;
}

// A sign-in form that sets the session cookie, and a members' page whose image is served only
// to a signed-in visitor.
void ServeMembersSite(TestServer& server) {
  // The form sends a GET to /signin, which sets the cookie and redirects.
  server.Serve("/login.html",
               "<html><body><form action=\"/signin\" method=\"get\">"
               "<input name=\"user\" value=\"alice\"><input type=\"submit\" value=\"sign in\">"
               "</form></body></html>",
               "text/html");
  // Path=/ makes the browser send the cookie with every path on the server, /members/ included.
  server.Handle("/signin", [](const RecordedRequest&) {
    return Response{
        302, {{"Location", "/members/page.html"}, {"Set-Cookie", kSessionCookie + "; Path=/"}}, ""};
  });
  // Without the cookie the load still succeeds, but the page lacks the welcome text the assertions
  // look for.
  server.Handle("/members/page.html", [](const RecordedRequest& request) {
    if (!SignedIn(request)) {
      return Response{200, {{"Content-Type", "text/html"}}, "<html><body>请先登录</body></html>"};
    }
    return Response{200,
                    {{"Content-Type", "text/html; charset=utf-8"}},
                    "<html><head><meta charset=\"utf-8\"></head>"
                    "<body><p>欢迎回来，alice</p><img src=\"pic.png\"></body></html>"};
  });
  // The 403 makes a saved picture equal to kPicture proof that the download carried the cookie.
  server.Handle("/members/pic.png", [](const RecordedRequest& request) {
    if (!SignedIn(request)) return Response{403, {}, "forbidden"};
    return Response{200, {{"Content-Type", "image/png"}}, kPicture};
  });
  // A members' page whose list a script fetches: only a signed-in browser gets it.
  server.Serve("/members/list.html",
               "<html><body><ul id=\"list\"></ul><script>"
               "fetch('data/' + 'list.json').then(function (r) { return r.json(); })"
               ".then(function (items) { document.getElementById('list').innerHTML ="
               " items.map(function (i) { return '<li>' + i + '</li>'; }).join(''); });"
               "</script></body></html>",
               "text/html");
  // The page's script builds this address at run time, so the address appears whole only when the
  // script actually runs.
  server.Handle("/members/data/list.json", [](const RecordedRequest& request) {
    if (!SignedIn(request)) return Response{403, {}, "forbidden"};
    return Response{200, {{"Content-Type", "application/json"}}, "[\"alpha\", \"beta\"]"};
  });
}

// Members are destroyed in reverse order. The window therefore goes before the desktop whose hooks
// it holds, and before the folder is removed.
struct Fixture {
  TempDir folder;
  RecordingDesktop desktop;
  std::unique_ptr<MainWindow> window;

  // TestOptions is given no update address and clears the remembered settings, so each window
  // starts fresh.
  Fixture() {
    window =
        std::make_unique<MainWindow>(TestOptions(desktop, QString::fromStdString(folder.Folder())));
    window->show();
  }
  QLineEdit* MainAddressBox() const { return Control<QLineEdit>(*window, "编辑框_网页地址"); }
  std::string SaveFolder() const { return folder.Folder() + "save/"; }
  // Sets the save path to index.html inside the save folder and presses start. It does not wait;
  // callers use WaitForRunEnd.
  void StartRun() const {
    Control<QLineEdit>(*window, "编辑框_保存地址")
        ->setText(QString::fromStdString(SaveFolder() + "index.html"));
    QTest::mouseClick(Control<QPushButton>(*window, "按钮_开始下载"), Qt::LeftButton);
  }
};

// Types the address into the login window's box, presses the go button and waits for the page.
bool Visit(LoginWindow& login, const QString& address, bool withEnter = false) {
  // The spy exists before the click, so a fast loadFinished is not missed. withEnter presses
  // Return in the box instead of clicking the go button.
  QSignalSpy loaded(login.Browser(), &QWebEngineView::loadFinished);
  auto* box = Control<QLineEdit>(login, "编辑框1");
  box->setText(address);
  if (withEnter) {
    QTest::keyClick(box, Qt::Key_Return);
  } else {
    QTest::mouseClick(Control<QPushButton>(login, "按钮_浏览"), Qt::LeftButton);
  }
  return loaded.wait(60000);
}

bool ClickAndWaitForLoad(LoginWindow& login, const char* button) {
  QSignalSpy loaded(login.Browser(), &QWebEngineView::loadFinished);
  QTest::mouseClick(Control<QPushButton>(login, button), Qt::LeftButton);
  return loaded.wait(60000);
}

}  // namespace

// Each private slot is one test, run in order by QTest::qExec.
class LoginWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsHaveTheirKindTextAndPlace() {
    Fixture f;
    QPointer<LoginWindow> login = f.window->OpenLoginWindow();
    QCOMPARE(login->windowTitle(), QStringLiteral("网站登录"));
    QCOMPARE(OuterSizeOf(login->size()), QSize(935, 553));
    QCOMPARE(login->windowModality(), Qt::ApplicationModal);
    struct Expected {
      const char* name;
      const char* kind;
      const char* text;
      QRect place;
    };
    const Expected controls[] = {
        {"标签1", "QLabel", "地址：", {0, 2, 30, 24}},
        {"编辑框1", "QLineEdit", "http://", {35, 4, 355, 20}},
        {"按钮_浏览", "QPushButton", "浏览", {391, 4, 39, 20}},
        {"按钮_刷新", "QPushButton", "刷新", {434, 4, 39, 20}},
        {"按钮_后退", "QPushButton", "后退", {477, 4, 39, 20}},
        {"按钮_前进", "QPushButton", "前进", {520, 4, 39, 20}},
        {"选择框1",
         "QCheckBox",
         "强制获取当前页源码(当不能正确下载登录后页面源码时使用)",
         {563, 3, 349, 24}},
    };
    for (const Expected& expected : controls) {
      auto* control = login->findChild<QWidget*>(QString::fromUtf8(expected.name));
      QVERIFY2(control && control->inherits(expected.kind), expected.name);
      QString text;
      if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
      if (auto* edit = qobject_cast<QLineEdit*>(control)) text = edit->text();
      if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
      QCOMPARE(text, QString::fromUtf8(expected.text));
      QCOMPARE(control->geometry(), expected.place);
    }
    // The browser fills the window, less the margins counted from the outer size.
    QCOMPARE(login->Browser()->objectName(), QStringLiteral("互联网浏览器1"));
    // The browser sits at y 27, below the row of controls, and is 30 narrower and 74 shorter than
    // the outer size.
    QCOMPARE(login->Browser()->geometry(), QRect(0, 27, 935 - 30, 553 - 74));
    login->resize(ClientSizeFor(QSize(800, 600)));
    // Worked example: outer size 800×600 gives 800 − 30 = 770 and 600 − 74 = 526.
    QCOMPARE(login->Browser()->geometry(), QRect(0, 27, 770, 526));
    QVERIFY(!login->PageLoaded());
    login->close();
    // The QPointer turning null shows the window was deleted after closing, not only hidden.
    QTRY_VERIFY(!login);
  }

  void closeDecision() {
    TestServer server;
    server.Serve("/a.html", "<html><body>a</body></html>", "text/html");
    Fixture f;
    const QString before = f.MainAddressBox()->text();

    // Cleared box: the window closes at once and hands nothing over.
    QPointer<LoginWindow> login = f.window->OpenLoginWindow();
    // A page has loaded, yet with the box unticked the main address stays as it was.
    QVERIFY(Visit(*login, QString::fromStdString(server.Url("/a.html"))));
    login->close();
    QTRY_VERIFY(!login);
    QCOMPARE(f.MainAddressBox()->text(), before);

    // Ticked before anything has loaded: the notice, and the window stays open.
    login = f.window->OpenLoginWindow();
    Control<QCheckBox>(*login, "选择框1")->setChecked(true);
    // close() returns false when the window refuses to close.
    QVERIFY(!login->close());
    // Lets any pending deletion happen before visibility is checked.
    QCoreApplication::processEvents();
    QVERIFY(login && login->isVisible());
    QCOMPARE(f.desktop.notices,
             (QList<Shown>{
                 {"信息：",
                  "当前网页未加载完毕，请等待加载完毕后再关闭窗口，这样才能获取当前页源码！"}}));
    // With the box unticked again, the same close succeeds.
    Control<QCheckBox>(*login, "选择框1")->setChecked(false);
    login->close();
    QTRY_VERIFY(!login);
    QCOMPARE(f.MainAddressBox()->text(), before);
  }

  void navigation() {
    TestServer server;
    server.Serve("/a.html", "<html><body>a</body></html>", "text/html");
    server.Serve("/b.html", "<html><body>b</body></html>", "text/html");
    Fixture f;
    QPointer<LoginWindow> login = f.window->OpenLoginWindow();
    const QString a = QString::fromStdString(server.Url("/a.html"));
    const QString b = QString::fromStdString(server.Url("/b.html"));
    QVERIFY(Visit(*login, a));
    QVERIFY(login->PageLoaded());
    // This visit goes through Return in the box, covering the other way of starting a load.
    QVERIFY(Visit(*login, b, /*withEnter=*/true));
    QCOMPARE(login->Browser()->url(), QUrl(b));
    QVERIFY(ClickAndWaitForLoad(*login, "按钮_后退"));
    QCOMPARE(login->Browser()->url(), QUrl(a));
    QVERIFY(ClickAndWaitForLoad(*login, "按钮_前进"));
    QCOMPARE(login->Browser()->url(), QUrl(b));
    // The count taken before refresh shows that refreshing makes a new request to the server.
    const std::size_t visits = server.CountOf("/b.html");
    QVERIFY(ClickAndWaitForLoad(*login, "按钮_刷新"));
    QCOMPARE(server.CountOf("/b.html"), visits + 1);
    // The box keeps what was typed last, wherever the browser went since.
    QCOMPARE(Control<QLineEdit>(*login, "编辑框1")->text(), b);
    login->close();
    QTRY_VERIFY(!login);
  }

  // The user signs in, goes to the members' page, ticks the box and closes: the next run saves
  // that page as the browser showed it and downloads its image with the sign-in cookie.
  void signedInPageIsGrabbedWithItsFiles() {
    TestServer server;
    ServeMembersSite(server);
    Fixture f;
    QPointer<LoginWindow> login = f.window->OpenLoginWindow();
    const QString loginPage = QString::fromStdString(server.Url("/login.html"));
    const QString membersPage = QString::fromStdString(server.Url("/members/page.html"));
    QVERIFY(Visit(*login, loginPage));

    QSignalSpy loaded(login->Browser(), &QWebEngineView::loadFinished);
    // The form is submitted by script, so the load goes through the /signin redirect.
    login->Browser()->page()->runJavaScript(QStringLiteral("document.forms[0].submit();"));
    QVERIFY(loaded.wait(60000));
    QCOMPARE(login->Browser()->url(), QUrl(membersPage));
    // Navigation started by the page leaves the box at the address typed last.
    QCOMPARE(Control<QLineEdit>(*login, "编辑框1")->text(), loginPage);

    // The address the run uses is the one typed last.
    QVERIFY(Visit(*login, membersPage));
    // The cookie reaches the main window's store asynchronously, so the test polls for it.
    QTRY_VERIFY(f.window->Cookies().Count() >= 1);
    Control<QCheckBox>(*login, "选择框1")->setChecked(true);
    login->close();
    // Closing with the box ticked first takes the page's source, which may take longer than usual.
    QTRY_VERIFY_WITH_TIMEOUT(!login, 30000);
    QCOMPARE(f.MainAddressBox()->text(), membersPage);

    const std::size_t pageRequests = server.CountOf("/members/page.html");
    f.StartRun();
    QVERIFY(WaitForRunEnd(*f.window));
    QCOMPARE(server.CountOf("/members/page.html"), pageRequests);  // taken from the browser
    const std::string page = ReadFileBytes(f.SaveFolder() + "index.html");
    QVERIFY2(page.find("欢迎回来，alice") != std::string::npos, page.c_str());
    // The saved page points the image at images/pic.png. Its bytes match kPicture only if the
    // cookie was sent, since the server answers 403 otherwise.
    QVERIFY(page.find("\"images/pic.png\"") != std::string::npos);
    QCOMPARE(ReadFileBytes(f.SaveFolder() + "images/pic.png"), kPicture);

    // The capture is used once: the next run fetches the page, with the cookie as well.
    f.StartRun();
    QVERIFY(WaitForRunEnd(*f.window));
    // One more request than before shows the capture was used only once.
    QCOMPARE(server.CountOf("/members/page.html"), pageRequests + 1);
    QVERIFY(ReadFileBytes(f.SaveFolder() + "index.html").find("欢迎回来") != std::string::npos);
  }

  // In render mode the browser that loads the page first carries the login window's cookies, so
  // what a signed-in page's scripts fetch is in the copy too.
  void renderModeCarriesTheSignInCookie() {
    TestServer server;
    ServeMembersSite(server);
    Fixture f;
    QPointer<LoginWindow> login = f.window->OpenLoginWindow();
    // Visiting /signin directly sets the cookie without the form.
    QVERIFY(Visit(*login, QString::fromStdString(server.Url("/signin"))));
    QTRY_VERIFY(f.window->Cookies().Count() >= 1);
    login->close();
    QTRY_VERIFY_WITH_TIMEOUT(!login, 30000);

    // Clicking toggles these two boxes of the main window.
    QTest::mouseClick(Control<QCheckBox>(*f.window, "选择框_浏览器加载"), Qt::LeftButton);
    QTest::mouseClick(Control<QCheckBox>(*f.window, "选择框_快照"), Qt::LeftButton);
    f.MainAddressBox()->setText(QString::fromStdString(server.Url("/members/list.html")));
    f.StartRun();
    QVERIFY(WaitForRunEnd(*f.window));
    // The saved JSON holds the real list only if the script's fetch carried the cookie; without it
    // the server answers 403 "forbidden".
    QCOMPARE(ReadFileBytes(f.SaveFolder() + "data/list.json"),
             std::string("[\"alpha\", \"beta\"]"));
    const std::string page = ReadFileBytes(f.SaveFolder() + "index.html");
    // The list items in the saved page show that the script ran and filled the list.
    QVERIFY2(page.find("<li>alpha</li><li>beta</li>") != std::string::npos, page.c_str());
  }

  // Opening the window again gives up a capture that no run has used.
  void reopeningGivesUpAnUnusedCapture() {
    TestServer server;
    std::atomic<int> visits{0};
    // Each answer carries its visit number, so the saved page shows which fetch it came from.
    server.Handle("/count.html", [&](const RecordedRequest&) {
      return Response{200,
                      {{"Content-Type", "text/html"}},
                      "<html><body>visit " + std::to_string(++visits) + "</body></html>"};
    });
    Fixture f;
    const QString page = QString::fromStdString(server.Url("/count.html"));
    QPointer<LoginWindow> login = f.window->OpenLoginWindow();
    QVERIFY(Visit(*login, page));
    Control<QCheckBox>(*login, "选择框1")->setChecked(true);
    login->close();
    QTRY_VERIFY_WITH_TIMEOUT(!login, 30000);
    QCOMPARE(f.MainAddressBox()->text(), page);

    // Opening the login window again and closing it unticked gives up the earlier capture.
    login = f.window->OpenLoginWindow();
    login->close();
    QTRY_VERIFY(!login);
    f.StartRun();
    QVERIFY(WaitForRunEnd(*f.window));
    const int fetched = visits.load();
    // Two fetches: one by the login window and one by the run. A capture still in use would have
    // left the count at 1 and saved "visit 1".
    QCOMPARE(fetched, 2);
    QVERIFY(ReadFileBytes(f.SaveFolder() + "index.html").find("visit 2") != std::string::npos);
  }
};

int RunLoginWindowTests(int argc, char** argv) {
  LoginWindowTest test;
  // Returns qExec's failure count, which main adds to the other groups' counts.
  return QTest::qExec(&test, argc, argv);
}

#include "login_window_test.moc"
