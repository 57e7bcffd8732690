#include "browser/copy_check.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>

#include "browser/copy_server.h"

namespace zandrel::browser {

namespace {

bool IsWebScheme(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
}

}  // namespace

CopyCheck::CopyCheck(QWebEngineView* view, HeadlessTimes times, QObject* parent) : QObject(parent) {
  page_ = new HeadlessPage([this](const QWebEngineUrlRequestInfo& info) { return Admit(info); },
                           times, view, this);
  connect(page_, &HeadlessPage::Settled, this, &CopyCheck::Finish);
  // A page whose renderer ended has made all the requests it will make.
  connect(page_, &HeadlessPage::Failed, this, &CopyCheck::Finish);
}

CopyCheck::~CopyCheck() {
  finished_ = true;  // a request the page makes while it goes is not recorded
  // The page goes before the server it may still be asking.
  delete page_;
  delete server_;
}

QWebEnginePage* CopyCheck::Page() const { return page_->Page(); }

void CopyCheck::Start(const QString& pageFile) {
  if (started_) return;
  Open(pageFile, QUrl::fromLocalFile(QFileInfo(pageFile).absoluteFilePath()));
}

bool CopyCheck::StartServed(const QString& pageFile, const QString& root) {
  if (started_) return false;
  const QFileInfo page(pageFile);
  QString folder = page.absolutePath();
  if (!root.isEmpty()) {
    folder = QDir::cleanPath(QDir(root).absolutePath());
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!QDir::cleanPath(page.absoluteFilePath()).startsWith(inside)) return false;
  }
  server_ = new CopyServer(folder);
  if (!server_->Listen()) {
    delete server_;
    server_ = nullptr;
    return false;
  }
  Open(pageFile, server_->AddressOf(page.absoluteFilePath()));
  return true;
}

void CopyCheck::Open(const QString& pageFile, const QUrl& address) {
  started_ = true;
  pageFolder_ = QFileInfo(pageFile).absolutePath();
  if (!pageFolder_.endsWith(QLatin1Char('/'))) pageFolder_ += QLatin1Char('/');
  page_->Load(address);
}

RequestVerdict CopyCheck::Admit(const QWebEngineUrlRequestInfo& request) {
  const QUrl address = request.requestUrl();
  const QString served = server_ ? server_->FileOf(address) : QString();
  // A served page's icon is asked for at the server's root whether the page names one or not:
  // the browser's guess, not the copy's need.
  if (request.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeFavicon &&
      !served.isEmpty() && address.path() == QLatin1String("/favicon.ico")) {
    return RequestVerdict::Allow;
  }
  const bool web = served.isEmpty() && IsWebScheme(address.scheme().toLower());
  const RequestVerdict verdict = web ? RequestVerdict::Block : RequestVerdict::Allow;
  if (finished_ || !started_) return verdict;
  if (web) {
    findings_.web.append(address.toString(QUrl::RemoveFragment));
    return verdict;
  }
  QString path;
  if (!served.isEmpty()) {
    path = served;
    if (QFileInfo(path).isDir()) path = QDir::cleanPath(path) + QStringLiteral("/index.html");
  } else if (address.isLocalFile()) {
    // toLocalFile leaves out the query and the fragment and decodes the percent escapes.
    path = QDir::cleanPath(address.toLocalFile());
  } else {
    return verdict;
  }
  if (!QFileInfo::exists(path)) {
    findings_.missing.append(path.startsWith(pageFolder_) ? path.mid(pageFolder_.size()) : path);
  }
  return verdict;
}

void CopyCheck::Finish() {
  if (finished_) return;
  finished_ = true;
  findings_.timedOut = page_->TimedOut();
  page_->Stop();
  // Requests come in whatever order the browser's loads race to; the findings do not.
  for (QStringList* list : {&findings_.missing, &findings_.web}) {
    list->removeDuplicates();
    list->sort();
  }
  emit Finished();
}

}  // namespace zandrel::browser
