#include "browser/copy_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMimeDatabase>
#include <QTcpSocket>

namespace zandrel::browser {

namespace {

using StatusCode = QHttpServerResponder::StatusCode;

// A file is sent in pieces of this size, the next once the last has mostly gone out.
constexpr qint64 kPieceBytes = 256 * 1024;

void SendError(QHttpServerResponder& responder, StatusCode status, const QByteArray& words) {
  responder.write(words + '\n',
                  {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}},
                  status);
}

// Sends the rest of `file` a piece at a time, as the socket takes them; the file goes once it is
// sent. A file that cannot be read to its end ends the connection, so that the answer is seen to
// be short.
void SendRest(QTcpSocket* socket, QFile* file) {
  while (socket->bytesToWrite() < kPieceBytes && !file->atEnd()) {
    const QByteArray piece = file->read(kPieceBytes);
    if (piece.isEmpty()) break;
    socket->write(piece);
  }
  const bool failed = file->error() != QFileDevice::NoError;
  if (!file->atEnd() && !failed) return;
  QObject::disconnect(socket, &QTcpSocket::bytesWritten, file, nullptr);
  file->deleteLater();
  if (failed) socket->disconnectFromHost();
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

CopyServer::CopyServer(const QString& folder, QObject* parent) : QAbstractHttpServer(parent) {
  folder_ = QDir::cleanPath(QDir(folder).absolutePath());
  if (!folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
  realFolder_ = QFileInfo(folder_).canonicalFilePath();
  if (!realFolder_.isEmpty() && !realFolder_.endsWith(QLatin1Char('/'))) {
    realFolder_ += QLatin1Char('/');
  }
}

bool CopyServer::Listen() {
  if (port_ == 0) port_ = listen(QHostAddress::LocalHost, 0);
  return port_ != 0;
}

QUrl CopyServer::Origin() const {
  QUrl origin;
  origin.setScheme(QStringLiteral("http"));
  origin.setHost(QStringLiteral("127.0.0.1"));
  origin.setPort(port_);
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
  if (port_ == 0) return {};
  if (address.scheme().toLower() != QLatin1String("http") ||
      address.host() != QLatin1String("127.0.0.1") || address.port(80) != port_) {
    return {};
  }
  const QString decoded = address.path(QUrl::FullyDecoded);
  // A name with a zero byte in it would be cut short on its way to the disk.
  if (decoded.contains(QChar(0))) return {};
  const QString path = QDir::cleanPath(folder_ + decoded);
  if (path + QLatin1Char('/') == folder_) return folder_;
  if (!path.startsWith(folder_)) return {};
  return path;
}

QString CopyServer::ServedFile(const QUrl& address) const {
  QString path = FileOf(address);
  if (path.isEmpty()) return {};
  if (QFileInfo(path).isDir()) path = QDir::cleanPath(path) + QStringLiteral("/index.html");
  // The file itself, not a link out of the folder.
  const QString real = QFileInfo(path).canonicalFilePath();
  if (real.isEmpty() || realFolder_.isEmpty() || !real.startsWith(realFolder_) ||
      !QFileInfo(real).isFile()) {
    return {};
  }
  return real;
}

bool CopyServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  const bool head = request.method() == QHttpServerRequest::Method::Head;
  if (request.method() != QHttpServerRequest::Method::Get && !head) {
    SendError(responder, StatusCode::MethodNotAllowed, "405 Method Not Allowed");
    return true;
  }
  // The request's own path on this server's origin, whatever host it named.
  QUrl address = Origin();
  address.setPath(request.url().path(QUrl::FullyEncoded), QUrl::TolerantMode);
  const QString file = ServedFile(address);
  auto* content = new QFile(file);
  if (file.isEmpty() || !content->open(QIODevice::ReadOnly)) {
    delete content;
    SendError(responder, StatusCode::NotFound, "404 Not Found");
    return true;
  }
  responder.writeStatusLine(StatusCode::Ok);
  responder.writeHeader("Content-Type", ContentTypeOf(file));
  responder.writeHeader("Content-Length", QByteArray::number(content->size()));
  responder.writeHeader("Cache-Control", "no-store");
  responder.writeBody(QByteArray());  // the end of the head
  if (head) {
    delete content;
    return true;
  }
  // The body follows as the connection takes it, not all of it in memory at once.
  content->setParent(socket);
  connect(socket, &QTcpSocket::bytesWritten, content,
          [socket, content] { SendRest(socket, content); });
  SendRest(socket, content);
  return true;
}

void CopyServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  SendError(responder, StatusCode::NotFound, "404 Not Found");
}

}  // namespace zandrel::browser
