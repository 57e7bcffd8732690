#include "browser/page_render.h"

#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QTimer>
#include <QVariantMap>
#include <QWebEngineCookieStore>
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
#include <functional>
#include <utility>

#include "browser/render_scripts.h"

namespace zandrel::browser {

namespace {

// A page longer than this many screens is not scrolled to its end (scrolling is bounded anyway).
constexpr int kMaxScrollSteps = 400;

// A page that asks for ever new addresses has the first this many recorded.
constexpr qsizetype kMaxAddresses = 20000;

bool IsHttp(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Requests that never leave the browser: the page's own data and objects.
bool IsInMemory(const QString& scheme) {
  return scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

class RenderInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using Refuse = std::function<bool(const QUrl& address)>;
  RenderInterceptor(Refuse refuse, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), refuse_(std::move(refuse)) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (refuse_(info.requestUrl())) info.block(true);
  }

 private:
  Refuse refuse_;
};

// The rendered page asks nobody anything: no dialogs, no file choosers, no windows, no leaving.
class RenderedPage : public QWebEnginePage {
 public:
  RenderedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

  // The first navigation of the main frame is the page's own load; every later one leaves it.
  bool mainFrameStarted = false;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!IsHttp(url.scheme().toLower()) && !IsInMemory(url.scheme().toLower())) return false;
    if (!isMainFrame) return true;  // frames load their own pages inside this one
    Q_UNUSED(type);
    if (mainFrameStarted) return false;
    mainFrameStarted = true;
    return true;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
    return {};
  }
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
    return false;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                const QString&) override {}
};

QNetworkCookie ToNetworkCookie(const Cookie& cookie) {
  QNetworkCookie out(QByteArray::fromStdString(cookie.name),
                     QByteArray::fromStdString(cookie.value));
  // A host-only cookie has no domain of its own: it takes the host of its origin.
  if (!cookie.domain.empty() && cookie.domain[0] == '.') {
    out.setDomain(QString::fromStdString(cookie.domain));
  }
  out.setPath(QString::fromStdString(cookie.path));
  out.setSecure(cookie.secure);
  out.setHttpOnly(cookie.httpOnly);
  if (cookie.expires > 0) out.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires));
  return out;
}

QUrl OriginOf(const Cookie& cookie) {
  std::string host = cookie.domain;
  if (!host.empty() && host[0] == '.') host.erase(0, 1);
  QUrl origin;
  origin.setScheme(cookie.secure ? QStringLiteral("https") : QStringLiteral("http"));
  origin.setHost(QString::fromStdString(host));
  origin.setPath(QString::fromStdString(cookie.path));
  return origin;
}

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

std::string ReasonOfLoadFailure(const QWebEngineLoadingInfo& info) {
  const QString detail = info.errorString().isEmpty()
                             ? QStringLiteral("错误 %1").arg(info.errorCode())
                             : info.errorString();
  return (QStringLiteral("网页无法打开（") + detail + QStringLiteral("）")).toStdString();
}

}  // namespace

PageRender::PageRender(RenderRequest request, RenderTimes times, QObject* parent)
    : QObject(parent), request_(std::move(request)), times_(times) {
  pageAddress_ = QUrl(QString::fromStdString(request_.pageAddress));
  interceptor_ =
      new RenderInterceptor([this](const QUrl& address) { return Intercept(address); }, this);
  // No storage name: off the record, nothing of the profile is kept on disk.
  profile_ = new QWebEngineProfile(this);
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->setUrlRequestInterceptor(interceptor_);
  connect(profile_, &QWebEngineProfile::downloadRequested, this,
          [](QWebEngineDownloadRequest* download) { download->cancel(); });
  for (const Cookie& cookie : request_.cookies) {
    profile_->cookieStore()->setCookie(ToNetworkCookie(cookie), OriginOf(cookie));
  }

  QWebEngineScript tracker;
  tracker.setName(QStringLiteral("pending-requests"));
  tracker.setSourceCode(QString::fromLatin1(kPendingTrackerScript));
  tracker.setInjectionPoint(QWebEngineScript::DocumentCreation);
  tracker.setWorldId(QWebEngineScript::MainWorld);
  tracker.setRunsOnSubFrames(false);
  profile_->scripts()->insert(tracker);

  auto* page = new RenderedPage(profile_, this);
  page_ = page;
  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
  settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
  settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  page_->setAudioMuted(true);
  connect(page_, &QWebEnginePage::featurePermissionRequested, this,
          [this](const QUrl& origin, QWebEnginePage::Feature feature) {
            page_->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
          });
  connect(page_, &QWebEnginePage::fileSystemAccessRequested, this,
          [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  connect(page_, &QWebEnginePage::fullScreenRequested, this,
          [](QWebEngineFullScreenRequest request) { request.reject(); });
  connect(page_, &QWebEnginePage::registerProtocolHandlerRequested, this,
          [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
  connect(page_, &QWebEnginePage::loadingChanged, this, &PageRender::OnLoadingChanged);
  connect(page_, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            if (status != QWebEnginePage::NormalTerminationStatus) OnRendererEnded(false);
          });

  // The page is laid out at the viewport's size in a view that is never shown on a screen.
  view_ = new QWebEngineView();
  view_->setAttribute(Qt::WA_DontShowOnScreen);
  view_->resize(kRenderWidth, kRenderHeight);
  view_->setPage(page_);

  poll_ = new QTimer(this);
  poll_->setInterval(times_.pollMs);
  connect(poll_, &QTimer::timeout, this, &PageRender::Poll);
}

PageRender::~PageRender() {
  phase_ = Phase::Done;  // a script answer the page hands back while it goes is not acted on
  // The view drops the page, the page goes before its profile, the profile before its
  // interceptor.
  delete view_;
  delete page_;
  delete profile_;
  delete interceptor_;
}

void PageRender::Start() {
  if (phase_ != Phase::Idle) return;
  clock_.start();
  if (!pageAddress_.isValid() || !IsHttp(pageAddress_.scheme().toLower())) {
    Fail("网页地址不是 http 或 https 地址");
    return;
  }
  phase_ = Phase::Loading;
  view_->show();
  page_->setVisible(true);
  WhenQuiet(&PageRender::ScrollStep);
  phaseDeadlineMs_ = static_cast<qint64>(request_.timeout.count()) * 1000;
  poll_->start();
  page_->load(pageAddress_);
}

void PageRender::Stop() {
  if (phase_ == Phase::Done) return;
  Fail(kRenderStoppedReason);
}

bool PageRender::Intercept(const QUrl& address) {
  const QString scheme = address.scheme().toLower();
  if (IsInMemory(scheme)) return false;
  if (!IsHttp(scheme)) return true;
  if (phase_ == Phase::Done || phase_ == Phase::Idle) return phase_ == Phase::Done;
  lastRequestMs_ = clock_.elapsed();
  const QString text = address.toString(QUrl::RemoveFragment | QUrl::FullyEncoded);
  if (!seen_.contains(text) && seen_.size() < kMaxAddresses) {
    seen_.insert(text);
    result_.addresses.push_back(text.toStdString());
  }
  return false;
}

void PageRender::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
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
  const bool ownLoad = failed == pageAddress_.adjusted(QUrl::RemoveFragment) ||
                       failed == page_->requestedUrl().adjusted(QUrl::RemoveFragment) ||
                       failed == page_->url().adjusted(QUrl::RemoveFragment);
  if (!ownLoad) return;
  if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
    loaded_ = true;
  } else {
    Fail(ReasonOfLoadFailure(info));
  }
}

void PageRender::OnRendererEnded(bool killedHere) {
  if (phase_ == Phase::Done) return;
  if (killedHere || killedForMemory_) {
    Fail(QStringLiteral("网页占用内存超过 %1 MB").arg(times_.memoryLimitMb).toStdString());
  } else {
    Fail("浏览器显示网页的进程意外结束");
  }
}

bool PageRender::MemoryExceeded() {
  const qint64 pid = page_->renderProcessPid();
  if (pid <= 0 || pid == getpid()) return false;
  const qint64 bytes = ResidentBytes(pid);
  if (bytes < 0 || bytes <= times_.memoryLimitMb * 1024 * 1024) return false;
  // The page's renderer is a process of this program's browser: it is ended, the page with it.
  killedForMemory_ = true;
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  return true;
}

void PageRender::WhenQuiet(void (PageRender::*next)()) {
  afterQuiet_ = next;
  lastRequestMs_ = std::max(lastRequestMs_, clock_.isValid() ? clock_.elapsed() : 0);
}

void PageRender::Poll() {
  if (phase_ == Phase::Done) return;
  if (MemoryExceeded()) {
    OnRendererEnded(true);
    return;
  }
  if (!afterQuiet_ || askingPending_) return;
  const qint64 now = clock_.elapsed();
  auto proceed = [this] {
    auto next = afterQuiet_;
    afterQuiet_ = nullptr;
    (this->*next)();
  };
  if (now >= phaseDeadlineMs_) {
    if (phase_ == Phase::Loading) result_.timedOut = true;
    proceed();
    return;
  }
  if (phase_ == Phase::Loading && !loaded_) return;
  if (now - lastRequestMs_ < times_.quietMs) return;
  askingPending_ = true;
  page_->runJavaScript(QString::fromLatin1(kPendingRequestsScript), QWebEngineScript::MainWorld,
                       [this, proceed](const QVariant& pending) {
                         askingPending_ = false;
                         if (phase_ == Phase::Done || !afterQuiet_) return;
                         if (pending.toInt() > 0) return;
                         proceed();
                       });
}

void PageRender::ScrollStep() {
  if (phase_ == Phase::Done) return;
  if (phase_ == Phase::Loading) {
    phase_ = Phase::Scrolling;
    scrollEndMs_ = clock_.elapsed() + times_.scrollMs;
  }
  page_->runJavaScript(QString::fromLatin1(kScrollStepScript), QWebEngineScript::ApplicationWorld,
                       [this](const QVariant& answer) {
                         if (phase_ == Phase::Done) return;
                         ++scrollSteps_;
                         const int step = answer.isValid() ? answer.toInt() : kScrolledNot;
                         // Nothing new came into view, so nothing new is waited for.
                         if (step == kScrolledNot) {
                           AfterTop();
                           return;
                         }
                         const bool last =
                             step == kScrolledToBottom || scrollSteps_ >= kMaxScrollSteps;
                         WhenQuiet(last ? &PageRender::AfterTop : &PageRender::ScrollStep);
                         phaseDeadlineMs_ = scrollEndMs_;
                         if (last || clock_.elapsed() >= scrollEndMs_) {
                           // Scrolling is over once the last step has gone quiet.
                           afterQuiet_ = &PageRender::AfterTop;
                         }
                       });
}

void PageRender::AfterTop() {
  if (phase_ == Phase::Done) return;
  phase_ = Phase::Returning;
  page_->runJavaScript(QString::fromLatin1(kScrollToTopScript), QWebEngineScript::ApplicationWorld,
                       [this](const QVariant&) {
                         if (phase_ == Phase::Done) return;
                         CollectFailures();
                       });
}

void PageRender::CollectFailures() {
  page_->runJavaScript(
      QString::fromLatin1(kFailedAddressesScript), QWebEngineScript::MainWorld,
      [this](const QVariant& answer) {
        if (phase_ == Phase::Done) return;
        // Only addresses the page requested count, each as it was recorded.
        QSet<QString> failed;
        for (const QVariant& address : answer.toList()) {
          failed.insert(
              QUrl(address.toString()).toString(QUrl::RemoveFragment | QUrl::FullyEncoded));
        }
        for (const std::string& address : result_.addresses) {
          if (failed.contains(QString::fromStdString(address))) {
            result_.failedAddresses.push_back(address);
          }
        }
        if (request_.mode == RenderMode::Snapshot) {
          Capture();
        } else {
          result_.ok = true;
          Finish();
        }
      });
}

void PageRender::Capture() {
  phase_ = Phase::Capturing;
  page_->runJavaScript(QString::fromLatin1(kFontRulesScript), QWebEngineScript::MainWorld,
                       [this](const QVariant& answer) {
                         if (phase_ == Phase::Done) return;
                         QStringList rules;
                         for (const QVariant& rule : answer.toList()) rules << rule.toString();
                         Snapshot(rules);
                       });
}

void PageRender::Snapshot(const QStringList& fontRules) {
  const QByteArray rules = QJsonDocument(QJsonArray::fromStringList(fontRules)).toJson();
  page_->runJavaScript(
      QString::fromLatin1(kSnapshotScript) + QLatin1Char('(') + QString::fromUtf8(rules) +
          QLatin1Char(')'),
      QWebEngineScript::ApplicationWorld, [this](const QVariant& answer) {
        if (phase_ == Phase::Done) return;
        const QVariantMap snapshot = answer.toMap();
        if (!snapshot.contains(QStringLiteral("document"))) {
          Fail("无法取得浏览器中的网页");
          return;
        }
        result_.document =
            snapshot.value(QStringLiteral("document")).toString().toUtf8().toStdString();
        const QVariantList canvases = snapshot.value(QStringLiteral("canvases")).toList();
        const QByteArray prefix = "data:image/png;base64,";
        for (qsizetype i = 0; i < canvases.size(); ++i) {
          const QByteArray data = canvases[i].toString().toLatin1();
          result_.canvases.push_back(
              {QStringLiteral("canvas-%1.png").arg(i + 1).toStdString(),
               QByteArray::fromBase64(data.mid(prefix.size())).toStdString()});
        }
        result_.ok = true;
        Finish();
      });
}

void PageRender::Fail(const std::string& reason) {
  if (phase_ == Phase::Done) return;
  result_.ok = false;
  result_.reason = reason;
  result_.document.clear();
  result_.canvases.clear();
  Finish();
}

void PageRender::Finish() {
  if (phase_ == Phase::Done) return;
  phase_ = Phase::Done;
  poll_->stop();
  result_.seconds = clock_.isValid() ? static_cast<double>(clock_.elapsed()) / 1000.0 : 0;
  page_->triggerAction(QWebEnginePage::Stop);
  emit Finished();
}

}  // namespace zandrel::browser
