#include "browser/headless_page.h"

#include <signal.h>
#include <unistd.h>

#include <QAuthenticator>
#include <QByteArray>
#include <QFile>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <algorithm>
#include <utility>

#include "browser/render_scripts.h"

namespace zandrel::browser {

namespace {

// A page longer than this many viewports is not scrolled to its end (scrolling is bounded anyway).
constexpr int kMaxScrollSteps = 400;

// How long a script of the settling may take to answer beyond the bounds of its phase.
constexpr qint64 kAnswerGraceMs = 5000;

// Hands each request to a handler that says whether it is blocked. Qt calls it on the interface
// thread.
class RuleInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using Handler = std::function<bool(const QWebEngineUrlRequestInfo& request)>;
  RuleInterceptor(Handler handler, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), handler_(std::move(handler)) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (handler_(info)) info.block(true);
  }

 private:
  Handler handler_;
};

// The page asks nobody anything and goes nowhere: no dialogs, no file choosers, no windows, no
// leaving, and its script messages are its own.
class LockedPage : public QWebEnginePage {
 public:
  LockedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

 protected:
  bool acceptNavigationRequest(const QUrl&, NavigationType, bool isMainFrame) override {
    // Frames load their own pages inside this one, past the request rule like any request.
    if (!isMainFrame) return true;
    // The first navigation of the main frame is the page's own load; every later one leaves it.
    if (mainFrameStarted_) return false;
    mainFrameStarted_ = true;
    return true;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
    return {};
  }
  void javaScriptAlert(const QUrl&, const QString&) override {}
  // Also the question before the page unloads: the page stays.
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
    return false;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                const QString&) override {}

 private:
  bool mainFrameStarted_ = false;
};

// The resident memory of a process, in bytes; -1 when it cannot be read.
qint64 ResidentBytes(qint64 pid) {
  QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readLine(256).split(' ');
  if (fields.size() < 2) return -1;
  bool ok = false;
  const qint64 pages = fields[1].toLongLong(&ok);
  return ok ? pages * sysconf(_SC_PAGESIZE) : -1;
}

void LockDown(QWebEnginePage* page) {
  QWebEngineSettings* settings = page->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  // A page opened from disk may ask for web addresses, as in any browser; they reach the request
  // rule, which decides, instead of being refused unseen.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
  settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
  settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  page->setAudioMuted(true);
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                   [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                     page->setFeaturePermission(origin, feature,
                                                QWebEnginePage::PermissionDeniedByUser);
                   });
  QObject::connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
                   [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  QObject::connect(page, &QWebEnginePage::fullScreenRequested, page,
                   [](QWebEngineFullScreenRequest request) { request.reject(); });
  QObject::connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
                   [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
  // No one is asked for a password: a null authenticator cancels the request.
  QObject::connect(
      page, &QWebEnginePage::authenticationRequired, page,
      [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
  QObject::connect(page, &QWebEnginePage::proxyAuthenticationRequired, page,
                   [](const QUrl&, QAuthenticator* authenticator, const QString&) {
                     *authenticator = QAuthenticator();
                   });
}

}  // namespace

HeadlessPage::HeadlessPage(RequestRule rule, HeadlessTimes times, QWebEngineView* view,
                           QObject* parent)
    : QObject(parent), rule_(std::move(rule)), times_(times) {
  interceptor_ = new RuleInterceptor(
      [this](const QWebEngineUrlRequestInfo& request) {
        bool block = false;
        OnRequest(request, block);
        return block;
      },
      this);
  // No storage name: off the record, nothing of the profile is kept on disk.
  profile_ = new QWebEngineProfile(this);
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->setUrlRequestInterceptor(interceptor_);
  connect(profile_, &QWebEngineProfile::downloadRequested, this,
          [](QWebEngineDownloadRequest* download) { download->cancel(); });

  // Counts the page's fetches still on their way, for the settling.
  QWebEngineScript tracker;
  tracker.setName(QStringLiteral("pending-requests"));
  tracker.setSourceCode(QString::fromLatin1(kPendingTrackerScript));
  tracker.setInjectionPoint(QWebEngineScript::DocumentCreation);
  tracker.setWorldId(QWebEngineScript::MainWorld);
  tracker.setRunsOnSubFrames(false);
  profile_->scripts()->insert(tracker);

  page_ = new LockedPage(profile_, this);
  LockDown(page_);
  connect(page_, &QWebEnginePage::loadingChanged, this, &HeadlessPage::OnLoadingChanged);
  connect(page_, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            if (status != QWebEnginePage::NormalTerminationStatus) OnRendererEnded(false);
          });

  if (view) {
    view->setPage(page_);
  } else {
    // Laid out at the viewport's size in a view that is never shown on a screen.
    ownView_ = new QWebEngineView();
    ownView_->setAttribute(Qt::WA_DontShowOnScreen);
    ownView_->resize(kViewWidth, kViewHeight);
    ownView_->setPage(page_);
  }

  poll_ = new QTimer(this);
  poll_->setInterval(times_.pollMs);
  connect(poll_, &QTimer::timeout, this, &HeadlessPage::Poll);
}

HeadlessPage::~HeadlessPage() {
  phase_ = Phase::Ended;  // a script answer the page hands back while it goes is not acted on
  // The view drops the page, the page goes before its profile, the profile before its
  // interceptor.
  delete ownView_;
  delete page_;
  delete profile_;
  delete interceptor_;
}

void HeadlessPage::Load(const QUrl& address) {
  if (phase_ != Phase::Idle) return;
  clock_.start();
  address_ = address;
  phase_ = Phase::Loading;
  if (ownView_) ownView_->show();
  page_->setVisible(true);
  WhenQuiet(&HeadlessPage::ScrollStep);
  phaseDeadlineMs_ = times_.loadMs;
  poll_->start();
  page_->load(address_);
}

void HeadlessPage::Stop() {
  if (phase_ == Phase::Ended) return;
  const bool started = phase_ != Phase::Idle;
  phase_ = Phase::Ended;
  poll_->stop();
  afterQuiet_ = nullptr;
  if (started) page_->triggerAction(QWebEnginePage::Stop);
}

double HeadlessPage::Seconds() const {
  return clock_.isValid() ? static_cast<double>(clock_.elapsed()) / 1000.0 : 0;
}

void HeadlessPage::OnRequest(const QWebEngineUrlRequestInfo& request, bool& block) {
  if (phase_ == Phase::Loading || phase_ == Phase::Scrolling || phase_ == Phase::Returning) {
    lastRequestMs_ = clock_.elapsed();
  }
  block = rule_(request) == RequestVerdict::Block;
}

void HeadlessPage::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  if (phase_ != Phase::Loading || loaded_) return;
  // A load stopped (a refused navigation away stops it) has shown what it had.
  if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
      info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
    loaded_ = true;
    return;
  }
  // The page's own load failed before any of it arrived; a page served with an error status
  // still has content to show, and a navigation away that was refused is not the page's load.
  if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
  const QUrl failed = info.url().adjusted(QUrl::RemoveFragment);
  const bool ownLoad = failed == address_.adjusted(QUrl::RemoveFragment) ||
                       failed == page_->requestedUrl().adjusted(QUrl::RemoveFragment) ||
                       failed == page_->url().adjusted(QUrl::RemoveFragment);
  if (!ownLoad) return;
  if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
    loaded_ = true;
    return;
  }
  const QString detail =
      info.errorString().isEmpty() ? QString::number(info.errorCode()) : info.errorString();
  Fail({RenderError::Kind::LoadFailed, detail.toStdString()});
}

void HeadlessPage::OnRendererEnded(bool killedHere) {
  if (phase_ == Phase::Ended || phase_ == Phase::Idle) return;
  if (killedHere || killedForMemory_) {
    Fail({RenderError::Kind::MemoryLimit, std::to_string(times_.memoryLimitMb)});
  } else {
    Fail({RenderError::Kind::Crashed, {}});
  }
}

bool HeadlessPage::MemoryExceeded() {
  const qint64 pid = page_->renderProcessPid();
  if (pid <= 0 || pid == getpid()) return false;
  const qint64 bytes = ResidentBytes(pid);
  if (bytes < 0 || bytes <= times_.memoryLimitMb * 1024 * 1024) return false;
  // The page's renderer is a process of this program's browser: it is ended, the page with it.
  killedForMemory_ = true;
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  return true;
}

void HeadlessPage::WhenQuiet(void (HeadlessPage::*next)()) {
  afterQuiet_ = next;
  lastRequestMs_ = std::max(lastRequestMs_, clock_.isValid() ? clock_.elapsed() : 0);
}

void HeadlessPage::Poll() {
  if (phase_ == Phase::Ended || phase_ == Phase::Idle) return;
  if (MemoryExceeded()) {
    OnRendererEnded(true);
    return;
  }
  const qint64 now = clock_.elapsed();
  // A page whose scripts never answer the scroll steps is taken as it is once every bound is past.
  if ((phase_ == Phase::Scrolling || phase_ == Phase::Returning) &&
      now >= scrollEndMs_ + kAnswerGraceMs) {
    timedOut_ = true;
    afterQuiet_ = nullptr;
    phase_ = Phase::Settled;
    emit Settled();
    return;
  }
  if (!afterQuiet_ || askingPending_) return;
  auto proceed = [this] {
    auto next = afterQuiet_;
    afterQuiet_ = nullptr;
    (this->*next)();
  };
  if (now >= phaseDeadlineMs_) {
    if (phase_ == Phase::Loading) timedOut_ = true;
    proceed();
    return;
  }
  if (phase_ == Phase::Loading && !loaded_) return;
  if (now - lastRequestMs_ < times_.quietMs) return;
  askingPending_ = true;
  page_->runJavaScript(QString::fromLatin1(kPendingRequestsScript), QWebEngineScript::MainWorld,
                       [this, proceed](const QVariant& pending) {
                         askingPending_ = false;
                         if (phase_ == Phase::Ended || !afterQuiet_) return;
                         if (pending.toInt() > 0) return;
                         proceed();
                       });
}

void HeadlessPage::ScrollStep() {
  if (phase_ == Phase::Ended) return;
  if (phase_ == Phase::Loading) {
    phase_ = Phase::Scrolling;
    scrollEndMs_ = clock_.elapsed() + times_.scrollMs;
  }
  page_->runJavaScript(QString::fromLatin1(kScrollStepScript), QWebEngineScript::ApplicationWorld,
                       [this](const QVariant& answer) {
                         if (phase_ != Phase::Scrolling) return;
                         ++scrollSteps_;
                         const int step = answer.isValid() ? answer.toInt() : kScrolledNot;
                         // Nothing new came into view, so nothing new is waited for.
                         if (step == kScrolledNot) {
                           BackToTop();
                           return;
                         }
                         const bool last =
                             step == kScrolledToBottom || scrollSteps_ >= kMaxScrollSteps;
                         WhenQuiet(last ? &HeadlessPage::BackToTop : &HeadlessPage::ScrollStep);
                         phaseDeadlineMs_ = scrollEndMs_;
                         if (last || clock_.elapsed() >= scrollEndMs_) {
                           // Scrolling is over once the last step has gone quiet.
                           afterQuiet_ = &HeadlessPage::BackToTop;
                         }
                       });
}

void HeadlessPage::BackToTop() {
  if (phase_ != Phase::Scrolling) return;
  phase_ = Phase::Returning;
  page_->runJavaScript(QString::fromLatin1(kScrollToTopScript), QWebEngineScript::ApplicationWorld,
                       [this](const QVariant&) {
                         if (phase_ != Phase::Returning) return;
                         phase_ = Phase::Settled;
                         emit Settled();
                       });
}

void HeadlessPage::Fail(RenderError error) {
  if (phase_ == Phase::Ended) return;
  Stop();
  error_ = std::move(error);
  emit Failed();
}

}  // namespace zandrel::browser
