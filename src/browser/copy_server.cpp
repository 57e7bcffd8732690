#include "browser/copy_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QMimeDatabase>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace zandrel::browser {

namespace {

// A request whose head is longer than this is refused.
constexpr qsizetype kMaxHeadBytes = 16 * 1024;
// A connection that has not sent its request in this long is closed.
constexpr int kHeadTimeoutMs = 30000;
// A file is sent in pieces of this size, the next once the last has mostly gone out.
constexpr qint64 kPieceBytes = 256 * 1024;

QByteArray StatusHead(const QByteArray& status, const QByteArray& type, qint64 length) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
         "\r\nContent-Length: " + QByteArray::number(length) +
         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
}

void SendError(QTcpSocket* socket, const QByteArray& status, bool withBody) {
  const QByteArray body = status + "\n";
  socket->write(StatusHead(status, "text/plain; charset=utf-8", body.size()));
  if (withBody) socket->write(body);
  socket->disconnectFromHost();
}

// Sends the rest of `file` a piece at a time, and closes the connection after the last.
void SendPieces(QTcpSocket* socket, QFile* file) {
  while (socket->bytesToWrite() < kPieceBytes && !file->atEnd()) {
    const QByteArray piece = file->read(kPieceBytes);
    if (piece.isEmpty()) break;
    socket->write(piece);
  }
  if (file->atEnd() || file->error() != QFileDevice::NoError) {
    QObject::disconnect(socket, &QTcpSocket::bytesWritten, nullptr, nullptr);
    file->close();
    socket->disconnectFromHost();
  }
}

}  // namespace

QByteArray ContentTypeOf(const QString& fileName) {
  static const QHash<QString, QByteArray> kTypes = {
      {"html", "text/html"},
      {"htm", "text/html"},
      {"xhtml", "application/xhtml+xml"},
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"md", "text/markdown; charset=utf-8"},
      {"txt", "text/plain"},
      {"xml", "application/xml"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"ico", "image/x-icon"},
      {"bmp", "image/bmp"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"eot", "application/vnd.ms-fontobject"},
      {"wasm", "application/wasm"},
      {"mp4", "video/mp4"},
      {"webm", "video/webm"},
      {"ogg", "audio/ogg"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"swf", "application/x-shockwave-flash"},
      {"pdf", "application/pdf"},
  };
  const QString extension = QFileInfo(fileName).suffix().toLower();
  const auto known = kTypes.constFind(extension);
  if (known != kTypes.constEnd()) return known.value();
  const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  if (type.isValid() && !type.isDefault()) return type.name().toLatin1();
  return "application/octet-stream";
}

CopyServer::CopyServer(const QString& folder, QObject* parent) : QObject(parent) {
  folder_ = QDir::cleanPath(QDir(folder).absolutePath());
  if (!folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
  server_ = new QTcpServer(this);
  connect(server_, &QTcpServer::newConnection, this, &CopyServer::OnConnection);
}

CopyServer::~CopyServer() { server_->close(); }

bool CopyServer::Listen() { return server_->listen(QHostAddress::LocalHost, 0); }

QUrl CopyServer::Origin() const {
  QUrl origin;
  origin.setScheme(QStringLiteral("http"));
  origin.setHost(QStringLiteral("127.0.0.1"));
  origin.setPort(server_->serverPort());
  origin.setPath(QStringLiteral("/"));
  return origin;
}

QUrl CopyServer::AddressOf(const QString& file) const {
  QString relative = QDir::cleanPath(QDir(folder_).absoluteFilePath(file));
  relative =
      relative.startsWith(folder_) ? relative.mid(folder_.size()) : QFileInfo(file).fileName();
  QUrl address = Origin();
  address.setPath(QLatin1Char('/') + relative);
  return address;
}

QString CopyServer::FileOf(const QUrl& address) const {
  if (!server_->isListening()) return {};
  if (address.scheme().toLower() != QLatin1String("http") ||
      address.host() != QLatin1String("127.0.0.1") || address.port(80) != server_->serverPort()) {
    return {};
  }
  const QString path = QDir::cleanPath(folder_ + address.path(QUrl::FullyDecoded));
  if (path + QLatin1Char('/') == folder_) return folder_;
  if (!path.startsWith(folder_)) return {};
  return path;
}

void CopyServer::OnConnection() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, &QTcpSocket::abort);
    timeout->start(kHeadTimeoutMs);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, timeout] {
      if (socket->property("answered").toBool()) {
        socket->readAll();  // a body or a second request: this server answers one per connection
        return;
      }
      const QByteArray head = socket->peek(kMaxHeadBytes + 4);
      if (!head.contains("\r\n\r\n") && !head.contains("\n\n")) {
        if (head.size() > kMaxHeadBytes) {
          socket->setProperty("answered", true);
          SendError(socket, "431 Request Header Fields Too Large", true);
        }
        return;
      }
      timeout->stop();
      socket->setProperty("answered", true);
      Answer(socket);
    });
  }
}

void CopyServer::Answer(QTcpSocket* socket) {
  const QByteArray requestLine = socket->readLine(kMaxHeadBytes).trimmed();
  socket->readAll();
  const QList<QByteArray> parts = requestLine.split(' ');
  if (parts.size() != 3 || !parts[2].startsWith("HTTP/")) {
    SendError(socket, "400 Bad Request", true);
    return;
  }
  const bool head = parts[0] == "HEAD";
  if (parts[0] != "GET" && !head) {
    SendError(socket, "405 Method Not Allowed", true);
    return;
  }
  const QByteArray target = parts[1];
  if (!target.startsWith('/')) {
    SendError(socket, "400 Bad Request", !head);
    return;
  }
  QString path =
      FileOf(QUrl(Origin().toString(QUrl::StripTrailingSlash) + QString::fromLatin1(target)));
  if (!path.isEmpty() && QFileInfo(path).isDir()) {
    path = QDir::cleanPath(path) + QStringLiteral("/index.html");
  }
  // The file itself, not a link out of the folder.
  const QString real = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
  const QString realFolder = QFileInfo(folder_).canonicalFilePath() + QLatin1Char('/');
  auto* file = new QFile(real, socket);
  if (real.isEmpty() || !real.startsWith(realFolder) || !QFileInfo(real).isFile() ||
      !file->open(QIODevice::ReadOnly)) {
    SendError(socket, "404 Not Found", !head);
    return;
  }
  socket->write(StatusHead("200 OK", ContentTypeOf(real), file->size()));
  if (head) {
    socket->disconnectFromHost();
    return;
  }
  connect(socket, &QTcpSocket::bytesWritten, file, [socket, file] { SendPieces(socket, file); });
  SendPieces(socket, file);
}

}  // namespace zandrel::browser
