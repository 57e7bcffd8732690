// The copy's web server, asked over a plain socket as a browser would: the files of the folder
// with their media types, and nothing outside it.
#include "browser/copy_server.h"

#include <QObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <filesystem>

#include "browser_test_support.h"
#include "support/temp_dir.h"

using namespace zandrel::browser;
using zandrel::testing::TempDir;
using zandrel::testing::WriteFileBytes;

namespace {

// True when `answer` holds a whole answer: its head, and the body its Content-Length announces
// (none for a HEAD request).
bool IsWhole(const QByteArray& answer, bool head) {
  // The head ends at the first blank line, and the body starts four bytes after it.
  const qsizetype end = answer.indexOf("\r\n\r\n");
  if (end < 0) return false;
  // A HEAD answer is whole once its head is in, since no body follows, whatever Content-Length
  // announces.
  if (head) return true;
  // Lines are split on '\n' only, so each keeps its '\r'; trimmed() drops it from the value.
  for (const QByteArray& line : answer.left(end).split('\n')) {
    if (line.toLower().startsWith("content-length:")) {
      // "content-length:" is 15 characters, so mid(15) is the number. For example, a head ending
      // at offset 40 with length 11 is whole once the answer holds 40 + 4 + 11 = 55 bytes.
      return answer.size() - end - 4 >= line.mid(15).trimmed().toLongLong();
    }
  }
  // A body answer without Content-Length never counts as whole; Ask then waits for the server to
  // close or for the timeout.
  return false;
}

// The answer to `request` as raw bytes, once whole or once the server closes the connection;
// "" when neither comes.
QByteArray Ask(const CopyServer& server, const QByteArray& request) {
  QTcpSocket socket;
  QByteArray answer;
  bool closed = false;
  // readyRead can fire several times for one answer, so the chunks are appended.
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
  QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
  socket.connectToHost(QStringLiteral("127.0.0.1"), server.Origin().port());
  // The server's port comes from Origin(). After five seconds without a connection the answer is
  // empty.
  if (!socket.waitForConnected(5000)) return {};
  socket.write(request);
  const bool head = request.startsWith("HEAD ");
  // qWaitFor runs the event loop, so the two lambdas above can fire while it waits. The rows
  // expecting no answer pass when the server closes without a reply or the wait runs out, since
  // `answer` stays empty either way.
  const bool answered = QTest::qWaitFor([&] { return closed || IsWhole(answer, head); }, 5000);
  // A partial answer left when the wait runs out is thrown away, never returned.
  return answered ? answer : QByteArray();
}

QByteArray StatusLine(const QByteArray& answer) { return answer.left(answer.indexOf("\r\n")); }

QByteArray Body(const QByteArray& answer) {
  const qsizetype end = answer.indexOf("\r\n\r\n");
  // The body is everything after the blank line, and empty when the head never ends.
  return end < 0 ? QByteArray() : answer.mid(end + 4);
}

QByteArray Header(const QByteArray& answer, const QByteArray& name) {
  const QByteArray head = answer.left(answer.indexOf("\r\n\r\n"));
  for (const QByteArray& line : head.split('\n')) {
    // The name is matched ignoring case, and the first matching line wins; mid(name.size() + 1)
    // skips the name and its colon.
    if (line.toLower().startsWith(name.toLower() + ":")) return line.mid(name.size() + 1).trimmed();
  }
  return {};
}

}  // namespace

class CopyServerTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the raw request bytes, the expected status line, a Content-Type that is checked
  // only when not empty, and a body that is checked only on 200.
  void servesTheFolderAndNothingElse_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    auto get = [](const char* target) {
      return QByteArray("GET ") + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    };
    QTest::newRow("page") << get("/index.html") << QByteArray("HTTP/1.1 200 OK")
                          << QByteArray("text/html") << QByteArray("<p>page</p>");
    // A folder address is answered with its index.html, whose body is "sub".
    QTest::newRow("folder is its index") << get("/sub/") << QByteArray("HTTP/1.1 200 OK")
                                         << QByteArray("text/html") << QByteArray("sub");
    // The query is ignored when the target is mapped to a file.
    QTest::newRow("module script, query aside")
        << get("/js/app.js?v=3") << QByteArray("HTTP/1.1 200 OK") << QByteArray("text/javascript")
        << QByteArray("export const a = 1;");
    // %20 must decode to the space in "data/a b.json".
    QTest::newRow("escaped name") << get("/data/a%20b.json") << QByteArray("HTTP/1.1 200 OK")
                                  << QByteArray("application/json") << QByteArray("{}");
    QTest::newRow("stylesheet") << get("/css/s.css") << QByteArray("HTTP/1.1 200 OK")
                                << QByteArray("text/css") << QByteArray("p{}");
    QTest::newRow("no such file") << get("/gone.png") << QByteArray("HTTP/1.1 404 Not Found")
                                  << QByteArray() << QByteArray();
    // This row and the ones below that name secret.txt aim at a file written beside the copy
    // folder, never inside it; each must get 404.
    QTest::newRow("dot segments out of the folder")
        << get("/../secret.txt") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray()
        << QByteArray();
    QTest::newRow("escaped dot segments")
        << get("/%2e%2e/secret.txt") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray()
        << QByteArray();
    // link.txt lies inside the folder but points to secret.txt outside it, so a 404 means the
    // server checks where the file really lives.
    QTest::newRow("link out of the folder")
        << get("/link.txt") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray() << QByteArray();
    // This request has no Host header, yet still gets 200 with the type and an empty body.
    QTest::newRow("head: no body")
        << QByteArray("HEAD /index.html HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 200 OK")
        << QByteArray("text/html") << QByteArray();
    QTest::newRow("other method") << QByteArray("POST /index.html HTTP/1.1\r\n\r\n")
                                  << QByteArray("HTTP/1.1 405 Method Not Allowed") << QByteArray()
                                  << QByteArray();
    // What is not an HTTP request gets no answer at all.
    QTest::newRow("not a request")
        << QByteArray("hello\r\n\r\n") << QByteArray() << QByteArray() << QByteArray();
    // 200000 bytes with no line end or blank line; no answer is expected.
    QTest::newRow("endless head") << QByteArray(200000, 'a') << QByteArray() << QByteArray()
                                  << QByteArray();
    QTest::newRow("zero byte in the name")
        << get("/index.html%00.txt") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray()
        << QByteArray();
    QTest::newRow("escaped slashes out of the folder")
        << get("/..%2f..%2fsecret.txt") << QByteArray("HTTP/1.1 404 Not Found") << QByteArray()
        << QByteArray();
    // An absolute-form target naming another host and climbing out with ".." must also get 404.
    QTest::newRow("absolute target elsewhere")
        << QByteArray("GET http://example.org/../secret.txt HTTP/1.1\r\n\r\n")
        << QByteArray("HTTP/1.1 404 Not Found") << QByteArray() << QByteArray();
  }
  void servesTheFolderAndNothingElse() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    TempDir root;
    const std::filesystem::path copy = root.path() / "copy";
    // Writes five files under copy/, creating their subfolders first.
    for (const auto& [name, bytes] : {std::pair{"index.html", "<p>page</p>"},
                                      {"sub/index.html", "sub"},
                                      {"js/app.js", "export const a = 1;"},
                                      {"data/a b.json", "{}"},
                                      {"css/s.css", "p{}"}}) {
      std::filesystem::create_directories((copy / name).parent_path());
      WriteFileBytes(copy / name, bytes);
    }
    // secret.txt sits in root, one level above the served folder.
    WriteFileBytes(root.path() / "secret.txt", "secret");
    std::filesystem::create_symlink(root.path() / "secret.txt", copy / "link.txt");

    CopyServer server(QString::fromStdString(copy.string()));
    // Listen must succeed before Ask reads the port from Origin().
    QVERIFY(server.Listen());
    const QByteArray answer = Ask(server, request);
    QCOMPARE(StatusLine(answer), status);
    if (!type.isEmpty()) QCOMPARE(Header(answer, "Content-Type"), type);
    if (status.endsWith("200 OK")) {
      QCOMPARE(Body(answer), body);
      // For HEAD, Content-Length still gives the 11 bytes of "<p>page</p>" while the body is
      // empty; for GET it equals the row's body size.
      QCOMPARE(Header(answer, "Content-Length"),
               QByteArray::number(request.startsWith("HEAD") ? qsizetype(11) : body.size()));
    }
    // Whatever the row, neither the answer nor its body may hold secret.txt's bytes.
    QVERIFY(!answer.contains("secret\n") && !Body(answer).contains("secret"));
  }

  void largeFileArrivesWhole() {
    TempDir root;
    QByteArray big;
    // The numbers 0 to 299999, each followed by a comma: 1688890 digits plus 300000 commas,
    // 1988890 bytes.
    for (int i = 0; i < 300000; ++i) big += QByteArray::number(i) + ',';
    WriteFileBytes(root.path() / "big.js", big.toStdString());
    CopyServer server(QString::fromStdString(root.path().string()));
    QVERIFY(server.Listen());
    const QByteArray answer = Ask(server, "GET /big.js HTTP/1.1\r\n\r\n");
    QCOMPARE(StatusLine(answer), QByteArray("HTTP/1.1 200 OK"));
    // Sizes are compared first, so a short body fails with readable numbers before the byte
    // comparison.
    QCOMPARE(Body(answer).size(), big.size());
    QVERIFY(Body(answer) == big);
  }

  void addressesAndFilesMeet() {
    TempDir root;
    const QString folder = QString::fromStdString(root.path().string());
    CopyServer server(folder);
    QVERIFY(server.Listen());
    const QString port = QString::number(server.Origin().port());
    QCOMPARE(server.Origin().toString(), "http://127.0.0.1:" + port + "/");
    // AddressOf turns a file under the folder into an address; the non-ASCII name appears as UTF-8
    // percent escapes when fully encoded.
    QCOMPARE(server.AddressOf(folder + "/a/页.html").toString(QUrl::FullyEncoded),
             "http://127.0.0.1:" + port + "/a/%E9%A1%B5.html");
    // FileOf reverses that mapping, dropping the query and the fragment.
    QCOMPARE(server.FileOf(QUrl("http://127.0.0.1:" + port + "/a/%E9%A1%B5.html?x=1#y")),
             folder + "/a/页.html");
    // FileOf gives an empty string for dot segments that leave the folder, for the name localhost,
    // for https and for another port.
    QCOMPARE(server.FileOf(QUrl("http://127.0.0.1:" + port + "/../x")), QString());
    QCOMPARE(server.FileOf(QUrl("http://localhost:" + port + "/a.html")), QString());
    QCOMPARE(server.FileOf(QUrl("https://127.0.0.1:" + port + "/a.html")), QString());
    QCOMPARE(server.FileOf(QUrl("http://127.0.0.1:1/a.html")), QString());
  }

  void mediaTypesByExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("type");
    // The extension is matched ignoring case. Markdown carries a charset, and a name without an
    // extension falls back to application/octet-stream.
    QTest::newRow("module") << "a.MJS" << QByteArray("text/javascript");
    QTest::newRow("markdown") << "README.md" << QByteArray("text/markdown; charset=utf-8");
    QTest::newRow("font") << "f.woff2" << QByteArray("font/woff2");
    QTest::newRow("vector image") << "i.svg" << QByteArray("image/svg+xml");
    QTest::newRow("no extension") << "LICENSE" << QByteArray("application/octet-stream");
  }
  void mediaTypesByExtension() {
    QFETCH(QString, name);
    QFETCH(QByteArray, type);
    QCOMPARE(ContentTypeOf(name), type);
  }
};

int RunCopyServerTests(int argc, char** argv) {
  CopyServerTest test;
  // qExec runs each private slot in turn and feeds each test slot the rows of its _data slot.
  return QTest::qExec(&test, argc, argv);
}

#include "copy_server_test.moc"
