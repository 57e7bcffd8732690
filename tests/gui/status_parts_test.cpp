// The parts between a run and the window: line ends for the status box, the hand-over of status
// text from the worker thread, the login cookies as the HTTP client takes them, and the system's
// proxy as the run's settings.
#include <QDateTime>
#include <QNetworkCookie>
#include <QObject>
#include <QTest>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gui/login_cookies.h"
#include "gui/status_bridge.h"
#include "gui/status_text_filter.h"
#include "gui/system_proxy.h"
#include "gui_test_support.h"

using zandrel::Cookie;
using zandrel::gui::LoginCookies;
using zandrel::gui::StatusBridge;
using zandrel::gui::StatusTextFilter;
using zandrel::gui::ToCookie;

Q_DECLARE_METATYPE(QList<QNetworkProxy>)

class StatusPartsTest : public QObject {
  Q_OBJECT

 private slots:
  void lineEndsBecomeSingleBreaks_data() {
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a run's frame")
        << QStringList{"程序开始运行...\r\n", "#开始下载网页： http://a/\r\n",
                       "#运行完成！\r\n\r\n\r\n"}
        << "程序开始运行...\n#开始下载网页： http://a/\n#运行完成！\n\n\n";
    QTest::newRow("CR and LF in two pieces") << QStringList{"#a\r", "\n#b\r\n"} << "#a\n#b\n";
    QTest::newRow("a lone CR is a break") << QStringList{"a\rb\r\n"} << "a\nb\n";
    QTest::newRow("LF alone stays") << QStringList{"a\nb\n"} << "a\nb\n";
    QTest::newRow("text without line end") << QStringList{"abc"} << "abc";
  }
  void lineEndsBecomeSingleBreaks() {
    QFETCH(QStringList, pieces);
    QFETCH(QString, shown);
    StatusTextFilter filter;
    QString out;
    for (const QString& piece : pieces) out += filter.Take(piece.toStdString());
    QCOMPARE(out, shown);
  }

  // Every piece a worker delivers is shown, in order, on the interface thread, before Deliver
  // returns.
  void workerTextArrivesInOrder() {
    QObject context;
    std::vector<std::string> shown;
    std::atomic<int> shownCount{0};
    bool allOnInterfaceThread = true;
    StatusBridge bridge(&context, [&](std::string_view text) {
      allOnInterfaceThread = allOnInterfaceThread && QThread::currentThread() == context.thread();
      shown.emplace_back(text);
      ++shownCount;
    });
    constexpr int kPieces = 300;
    std::atomic<int> delivered{0};
    bool neverAhead = true;
    std::thread worker([&] {
      for (int i = 0; i < kPieces; ++i) {
        bridge.Deliver("#line " + std::to_string(i) + "\r\n");
        neverAhead = neverAhead && shownCount.load() == i + 1;
        ++delivered;
      }
    });
    QTRY_COMPARE_WITH_TIMEOUT(delivered.load(), kPieces, 30000);
    worker.join();
    QVERIFY(allOnInterfaceThread);
    QVERIFY(neverAhead);
    QCOMPARE(shown.size(), std::size_t{kPieces});
    for (int i = 0; i < kPieces; ++i) QCOMPARE(shown[i], "#line " + std::to_string(i) + "\r\n");
  }

  // A worker waiting for a window that is going away is let go, and shows nothing after that.
  void closingReleasesAWaitingWorker() {
    QObject context;
    int shown = 0;
    StatusBridge bridge(&context, [&](std::string_view) { ++shown; });
    std::atomic<bool> returned{false};
    std::thread worker([&] {
      bridge.Deliver("#never shown\r\n");  // the interface thread does not run its events
      returned = true;
    });
    QTest::qSleep(50);  // let the worker reach its wait; the result does not depend on it
    bridge.Close();
    worker.join();
    QVERIFY(returned.load());
    bridge.Deliver("#after close\r\n");
    QCoreApplication::processEvents();
    QCOMPARE(shown, 0);
  }

  void browserCookiesForTheHttpClient_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("session");
    QTest::addColumn<QString>("expectedDomain");
    QTest::addColumn<QString>("expectedPath");
    QTest::newRow("host only, session") << "127.0.0.1"
                                        << "/" << true << "127.0.0.1"
                                        << "/";
    QTest::newRow("domain cookie") << ".example.com"
                                   << "/shop" << false << ".example.com"
                                   << "/shop";
    QTest::newRow("no path") << "example.com"
                             << "" << true << "example.com"
                             << "/";
  }
  void browserCookiesForTheHttpClient() {
    QFETCH(QString, domain);
    QFETCH(QString, path);
    QFETCH(bool, session);
    QFETCH(QString, expectedDomain);
    QFETCH(QString, expectedPath);
    QNetworkCookie cookie("sid", "a=b");
    cookie.setDomain(domain);
    cookie.setPath(path);
    cookie.setSecure(true);
    const QDateTime expiry = QDateTime::fromSecsSinceEpoch(2000000000);
    if (!session) cookie.setExpirationDate(expiry);
    const Cookie out = ToCookie(cookie);
    QCOMPARE(out.name, std::string("sid"));
    QCOMPARE(out.value, std::string("a=b"));
    QCOMPARE(QString::fromStdString(out.domain), expectedDomain);
    QCOMPARE(QString::fromStdString(out.path), expectedPath);
    QVERIFY(out.secure);
    QCOMPARE(out.expires, session ? std::int64_t{0} : std::int64_t{2000000000});
  }

  // The browser replaces a cookie by sending it again, and deletes it with cookieRemoved.
  void keptCookiesFollowTheBrowser() {
    LoginCookies kept;
    QNetworkCookie first("sid", "1");
    first.setDomain("127.0.0.1");
    first.setPath("/");
    QNetworkCookie other("lang", "zh");
    other.setDomain("127.0.0.1");
    other.setPath("/");
    kept.Add(first);
    kept.Add(other);
    QNetworkCookie renewed = first;
    renewed.setValue("2");
    kept.Add(renewed);
    std::vector<Cookie> cookies = kept.All();
    QCOMPARE(cookies.size(), std::size_t{2});
    QCOMPARE(cookies[0].name, std::string("lang"));
    QCOMPARE(cookies[1].value, std::string("2"));
    kept.Remove(other);
    cookies = kept.All();
    QCOMPARE(cookies.size(), std::size_t{1});
    QCOMPARE(cookies[0].name, std::string("sid"));
  }

  // The system's answer for the page, in its order, as the run's proxy settings.
  void systemProxyBecomesTheRunsProxy_data() {
    QTest::addColumn<QList<QNetworkProxy>>("answer");
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("proxy");
    const QNetworkProxy http(QNetworkProxy::HttpProxy, QStringLiteral("proxy.lan"), 3128);
    QTest::newRow("an HTTP proxy") << QList<QNetworkProxy>{http} << true << "http://proxy.lan:3128";
    QTest::newRow("with its user and password")
        << QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("p"), 8080,
                                              QStringLiteral("me"), QStringLiteral("p@ss:w"))}
        << true << "http://me:p%40ss:w@p:8080";
    QTest::newRow("SOCKS 5") << QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::Socks5Proxy,
                                                                   QStringLiteral("s.lan"), 1080)}
                             << true << "socks5h://s.lan:1080";
    QTest::newRow("a kind the client cannot speak, then HTTP")
        << QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::FtpCachingProxy,
                                              QStringLiteral("ftp.lan"), 21),
                                http}
        << true << "http://proxy.lan:3128";
    QTest::newRow("no proxy: the environment decides")
        << QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::NoProxy), http} << false << "";
    QTest::newRow("an empty answer") << QList<QNetworkProxy>{} << false << "";
  }
  void systemProxyBecomesTheRunsProxy() {
    QFETCH(QList<QNetworkProxy>, answer);
    QFETCH(bool, given);
    QFETCH(QString, proxy);
    zandrel::FetchSettings settings;
    settings.proxy = "http://stale:1";
    zandrel::gui::ChooseProxy(settings, answer);
    QCOMPARE(settings.proxyMode == zandrel::ProxyMode::Given, given);
    QCOMPARE(settings.proxyMode == zandrel::ProxyMode::Environment, !given);
    QCOMPARE(QString::fromStdString(settings.proxy), proxy);
  }
};

int RunStatusPartsTests(int argc, char** argv) {
  StatusPartsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "status_parts_test.moc"
