#include "gui/copy_check.h"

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

namespace zandrel::gui {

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

// Sees every request of the check's profile before it is made, blocks those to the web, and
// passes each on to `record`. Qt calls it on the interface thread.
class CheckInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using Record = std::function<void(const QUrl& address, bool web)>;
  CheckInterceptor(Record record, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), record_(std::move(record)) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl address = info.requestUrl();
    const bool web = IsWebScheme(address.scheme().toLower());
    if (web) info.block(true);
    record_(address, web);
  }

 private:
  Record record_;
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
  interceptor_ =
      new CheckInterceptor([this](const QUrl& address, bool web) { Record(address, web); }, this);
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
}

void CopyCheck::Start(const QString& pageFile) {
  if (total_->isActive() || loaded_ || finished_) return;
  const QFileInfo page(pageFile);
  pageFolder_ = page.absolutePath();
  if (!pageFolder_.endsWith(QLatin1Char('/'))) pageFolder_ += QLatin1Char('/');
  total_->start(times_.totalMs);
  page_->load(QUrl::fromLocalFile(page.absoluteFilePath()));
}

void CopyCheck::Record(const QUrl& address, bool web) {
  if (finished_) return;
  // Any late request: the page has not settled yet.
  if (settling_) quiet_->start(times_.quietMs);
  if (web) {
    findings_.web.append(address.toString(QUrl::RemoveFragment));
  } else if (address.isLocalFile()) {
    // toLocalFile leaves out the query and the fragment and decodes the percent escapes.
    const QString path = QDir::cleanPath(address.toLocalFile());
    if (QFileInfo::exists(path)) return;
    findings_.missing.append(path.startsWith(pageFolder_) ? path.mid(pageFolder_.size()) : path);
  }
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

}  // namespace zandrel::gui
