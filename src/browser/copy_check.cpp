#include "browser/copy_check.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <functional>
#include <utility>

#include "browser/copy_server.h"

namespace zandrel::browser {

namespace {

// The most scroll steps a page gets: a page longer than this many screens is not scrolled to its
// end (the whole check is bounded anyway).
constexpr int kMaxScrollSteps = 400;

// Lazily loaded images and frames are loaded at once; then one screen down. The answer is true
// when the bottom of the page is reached (or the page has no height to scroll).
const char* const kScrollStepScript = R"(
(function () {
  var lazy = document.querySelectorAll('[loading="lazy"]');
  for (var i = 0; i < lazy.length; ++i) lazy[i].setAttribute('loading', 'eager');
  var root = document.scrollingElement || document.documentElement;
  if (!root || window.innerHeight <= 0) return true;
  var before = window.scrollY;
  window.scrollBy(0, window.innerHeight);
  return window.scrollY === before ||
         window.scrollY + window.innerHeight >= root.scrollHeight;
})()
)";

bool IsWebScheme(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
}

// Sees every request of the check's profile before it is made, and blocks those `admit` says go
// to the web. Qt calls it on the interface thread.
class CheckInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using Admit = std::function<bool(const QUrl& address, bool icon)>;
  CheckInterceptor(Admit admit, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), admit_(std::move(admit)) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const bool icon = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeFavicon;
    if (admit_(info.requestUrl(), icon)) info.block(true);
  }

 private:
  Admit admit_;
};

// The checked page keeps its script messages to itself: they are the page's, not the program's.
class QuietPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                const QString&) override {}
};

}  // namespace

CopyCheck::CopyCheck(QWebEngineView* view, CopyCheckTimes times, QObject* parent)
    : QObject(parent), times_(times) {
  interceptor_ = new CheckInterceptor(
      [this](const QUrl& address, bool icon) { return Admit(address, icon); }, this);
  profile_ = new QWebEngineProfile(this);  // no name: private, nothing kept on disk
  profile_->setUrlRequestInterceptor(interceptor_);
  page_ = new QuietPage(profile_, this);
  // A local page may ask for web addresses, as in any browser; they reach the interceptor, which
  // blocks and reports them, instead of being refused unseen.
  page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  connect(page_, &QWebEnginePage::loadFinished, this, &CopyCheck::OnLoadFinished);

  quiet_ = new QTimer(this);
  quiet_->setSingleShot(true);
  connect(quiet_, &QTimer::timeout, this, &CopyCheck::Finish);
  total_ = new QTimer(this);
  total_->setSingleShot(true);
  connect(total_, &QTimer::timeout, this, [this] {
    findings_.timedOut = true;
    Finish();
  });
  if (view) view->setPage(page_);
}

CopyCheck::~CopyCheck() {
  finished_ = true;  // a script answer the page hands back while it goes is not acted on
  // A page must go before its profile, and the profile before its interceptor.
  delete page_;
  delete profile_;
  delete interceptor_;
  delete server_;
}

void CopyCheck::Start(const QString& pageFile) {
  if (total_->isActive() || loaded_ || finished_ || server_) return;
  Open(pageFile, QUrl::fromLocalFile(QFileInfo(pageFile).absoluteFilePath()));
}

bool CopyCheck::StartServed(const QString& pageFile, const QString& root) {
  if (total_->isActive() || loaded_ || finished_ || server_) return false;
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
  pageFolder_ = QFileInfo(pageFile).absolutePath();
  if (!pageFolder_.endsWith(QLatin1Char('/'))) pageFolder_ += QLatin1Char('/');
  total_->start(times_.totalMs);
  page_->load(address);
}

bool CopyCheck::Admit(const QUrl& address, bool icon) {
  const QString served = server_ ? server_->FileOf(address) : QString();
  // A served page's icon is asked for at the server's root whether the page names one or not:
  // the browser's guess, not the copy's need.
  if (icon && !served.isEmpty() && address.path() == QLatin1String("/favicon.ico")) return false;
  const bool web = served.isEmpty() && IsWebScheme(address.scheme().toLower());
  if (finished_) return web;
  // Any late request: the page has not settled yet.
  if (settling_) quiet_->start(times_.quietMs);
  QString path;
  if (web) {
    findings_.web.append(address.toString(QUrl::RemoveFragment));
    return true;
  }
  if (!served.isEmpty()) {
    path = served;
    if (QFileInfo(path).isDir()) path = QDir::cleanPath(path) + QStringLiteral("/index.html");
  } else if (address.isLocalFile()) {
    // toLocalFile leaves out the query and the fragment and decodes the percent escapes.
    path = QDir::cleanPath(address.toLocalFile());
  } else {
    return false;
  }
  if (QFileInfo::exists(path)) return false;
  findings_.missing.append(path.startsWith(pageFolder_) ? path.mid(pageFolder_.size()) : path);
  return false;
}

void CopyCheck::OnLoadFinished() {
  if (loaded_ || finished_) return;
  loaded_ = true;
  ScrollStep();
}

void CopyCheck::ScrollStep() {
  if (finished_) return;
  page_->runJavaScript(QString::fromLatin1(kScrollStepScript), [this](const QVariant& atBottom) {
    if (finished_) return;
    ++scrollSteps_;
    if (atBottom.toBool() || !atBottom.isValid() || scrollSteps_ >= kMaxScrollSteps) {
      settling_ = true;
      quiet_->start(times_.quietMs);
    } else {
      QTimer::singleShot(times_.scrollStepMs, this, &CopyCheck::ScrollStep);
    }
  });
}

void CopyCheck::Finish() {
  if (finished_) return;
  finished_ = true;
  quiet_->stop();
  total_->stop();
  page_->triggerAction(QWebEnginePage::Stop);
  // Requests come in whatever order the browser's loads race to; the findings do not.
  for (QStringList* list : {&findings_.missing, &findings_.web}) {
    list->removeDuplicates();
    list->sort();
  }
  emit Finished();
}

}  // namespace zandrel::browser
