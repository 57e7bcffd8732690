// The web server of one saved copy: it serves the files of the copy's folder on 127.0.0.1, as any
// static web server would, so that a page whose scripts fetch files can be checked the way it
// works. Only files inside the folder are served (no way out through "..", its escaped forms or a
// link); everything else is "404 Not Found".
#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QString>
#include <QUrl>

class QHttpServerRequest;
class QTcpSocket;

namespace zandrel::browser {

class CopyServer : public QAbstractHttpServer {
  Q_OBJECT

 public:
  // Serves `folder` (its files and the folders below it) once Listen has succeeded.
  explicit CopyServer(const QString& folder, QObject* parent = nullptr);

  // Listens on 127.0.0.1 on a free port. False when no port could be had.
  bool Listen();

  // "http://127.0.0.1:PORT/" while listening.
  QUrl Origin() const;

  // The address of a file of the folder (a path relative to it, or an absolute path inside it).
  QUrl AddressOf(const QString& file) const;

  // The file an address of this server names ("" when the address is not this server's, or
  // names no path inside the folder): the decoded path, query and fragment aside.
  QString FileOf(const QUrl& address) const;

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  // The file of the folder a request's path names, a folder's being its index.html; "" when
  // there is none (or it lies outside the folder, through a link or otherwise).
  QString ServedFile(const QUrl& address) const;

  QString folder_;      // absolute and clean, ending in "/"
  QString realFolder_;  // the same with its links resolved, ending in "/"
  quint16 port_ = 0;
};

// The media type a file is served with, from its name's extension.
QByteArray ContentTypeOf(const QString& fileName);

}  // namespace zandrel::browser
