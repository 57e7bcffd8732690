/*
 * Drives one page through load, settle and script queries to a single Finished signal with result_
 * set. Start loads the address in a HeadlessPage whose request filter is Admit. Settled leads to
 * CollectFailures, which chains asynchronous runJavaScript calls: the failed addresses, then, in
 * Snapshot mode, the font rules and the snapshot, and finally Finish. Fail or Finish, whichever
 * comes first, decides the result.
 */
#include "browser/page_render.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QVariantMap>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>
#include <utility>

#include "browser/render_scripts.h"

namespace zandrel::browser {

namespace {

// A page that asks for ever new addresses has the first this many recorded.
constexpr qsizetype kMaxAddresses = 20000;

bool IsHttp(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Requests that never leave the browser: the page's own data and objects.
bool IsInMemory(const QString& scheme) {
  return scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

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
  // Zero or less leaves a session cookie; any other value is read as seconds since the epoch.
  if (cookie.expires > 0) out.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires));
  return out;
}

QUrl OriginOf(const Cookie& cookie) {
  std::string host = cookie.domain;
  if (!host.empty() && host[0] == '.') host.erase(0, 1);
  QUrl origin;
  // A secure cookie gets an https origin; the domain ".example.org" gives the host example.org,
  // with the cookie's path.
  origin.setScheme(cookie.secure ? QStringLiteral("https") : QStringLiteral("http"));
  origin.setHost(QString::fromStdString(host));
  origin.setPath(QString::fromStdString(cookie.path));
  return origin;
}

HeadlessTimes WithLoadBound(HeadlessTimes times, std::chrono::seconds timeout) {
  // Seconds to milliseconds: a 20 s request timeout becomes loadMs 20000, replacing whatever the
  // caller's times held.
  times.loadMs = static_cast<int>(timeout.count()) * 1000;
  return times;
}

}  // namespace

PageRender::PageRender(RenderRequest request, HeadlessTimes times, QObject* parent)
    : QObject(parent), request_(std::move(request)) {
  pageAddress_ = QUrl(QString::fromStdString(request_.pageAddress));
  page_ = new HeadlessPage([this](const QWebEngineUrlRequestInfo& info) { return Admit(info); },
                           WithLoadBound(times, request_.timeout), nullptr, this);
  // Cookies go into the page's profile before Start, so the first load already carries them.
  for (const Cookie& cookie : request_.cookies) {
    page_->Profile()->cookieStore()->setCookie(ToNetworkCookie(cookie), OriginOf(cookie));
  }
  connect(page_, &HeadlessPage::Settled, this, &PageRender::OnSettled);
  connect(page_, &HeadlessPage::Failed, this, [this] { Fail(page_->Error()); });
}

PageRender::~PageRender() {
  finished_ = true;  // a script answer the page hands back while it goes is not acted on
  delete page_;
}

void PageRender::Start() {
  // A second Start, or a Start after Stop, does nothing.
  if (started_ || finished_) return;
  started_ = true;
  // This failure emits Finished inside Start itself, which is why callers check IsFinished right
  // after it.
  if (!pageAddress_.isValid() || !IsHttp(pageAddress_.scheme().toLower())) {
    Fail({RenderError::Kind::NotHttp, {}});
    return;
  }
  page_->Load(pageAddress_);
}

void PageRender::Stop() { Fail({RenderError::Kind::Stopped, {}}); }

RequestVerdict PageRender::Admit(const QWebEngineUrlRequestInfo& request) {
  const QUrl& address = request.requestUrl();
  const QString scheme = address.scheme().toLower();
  if (IsInMemory(scheme)) return RequestVerdict::Allow;
  if (!IsHttp(scheme) || finished_) return RequestVerdict::Block;
  // Requests before Start are let through but not recorded; after the end, every http request is
  // refused.
  if (!started_) return RequestVerdict::Allow;
  // Fragments are dropped, so "a.html#x" and "a.html#y" are recorded once. Past 20000 distinct
  // addresses, new ones are still allowed but not recorded.
  const QString text = address.toString(QUrl::RemoveFragment | QUrl::FullyEncoded);
  if (!seen_.contains(text) && seen_.size() < kMaxAddresses) {
    seen_.insert(text);
    rendered_.addresses.push_back(text.toStdString());
  }
  return RequestVerdict::Allow;
}

void PageRender::OnSettled() {
  if (finished_) return;
  rendered_.timedOut = page_->TimedOut();
  CollectFailures();
}

void PageRender::CollectFailures() {
  page_->Page()->runJavaScript(
      QString::fromLatin1(kFailedAddressesScript), QWebEngineScript::MainWorld,
      [this](const QVariant& answer) {
        if (finished_) return;
        // Only addresses the page requested count, each as it was recorded.
        QSet<QString> failed;
        for (const QVariant& address : answer.toList()) {
          failed.insert(
              QUrl(address.toString()).toString(QUrl::RemoveFragment | QUrl::FullyEncoded));
        }
        // Walks the recorded list rather than the page's, so failures keep the request order, and
        // an address the page reports but Admit never recorded is left out.
        for (const std::string& address : rendered_.addresses) {
          if (failed.contains(QString::fromStdString(address))) {
            rendered_.failedAddresses.push_back(address);
          }
        }
        if (request_.mode == RenderMode::Snapshot) {
          Capture();
        } else {
          Finish();
        }
      });
}

void PageRender::Capture() {
  page_->Page()->runJavaScript(QString::fromLatin1(kFontRulesScript), QWebEngineScript::MainWorld,
                               [this](const QVariant& answer) {
                                 if (finished_) return;
                                 QStringList rules;
                                 for (const QVariant& rule : answer.toList())
                                   rules << rule.toString();
                                 Snapshot(rules);
                               });
}

void PageRender::Snapshot(const QStringList& fontRules) {
  // The rules become a JSON array literal appended as the call's argument. JSON string escaping
  // keeps a quote or backslash inside a rule from ending the literal.
  const QByteArray rules = QJsonDocument(QJsonArray::fromStringList(fontRules)).toJson();
  page_->Page()->runJavaScript(
      QString::fromLatin1(kSnapshotScript) + QLatin1Char('(') + QString::fromUtf8(rules) +
          QLatin1Char(')'),
      QWebEngineScript::ApplicationWorld, [this](const QVariant& answer) {
        if (finished_) return;
        const QVariantMap snapshot = answer.toMap();
        // A missing "document" key, as when the answer is empty or not an object, fails the render
        // with NoDocument.
        if (!snapshot.contains(QStringLiteral("document"))) {
          Fail({RenderError::Kind::NoDocument, {}});
          return;
        }
        rendered_.document =
            snapshot.value(QStringLiteral("document")).toString().toUtf8().toStdString();
        const QVariantList canvases = snapshot.value(QStringLiteral("canvases")).toList();
        // The prefix is cut by length only; the snapshot script pushes only strings that start
        // with it. The i-th canvas is named canvas-(i+1).png, matching the images/canvas-N.png
        // source the script wrote for it.
        const QByteArray prefix = "data:image/png;base64,";
        for (qsizetype i = 0; i < canvases.size(); ++i) {
          const QByteArray data = canvases[i].toString().toLatin1();
          rendered_.canvases.push_back(
              {QStringLiteral("canvas-%1.png").arg(i + 1).toStdString(),
               QByteArray::fromBase64(data.mid(prefix.size())).toStdString()});
        }
        Finish();
      });
}

void PageRender::Fail(RenderError error) {
  // Fail and Finish both check and set finished_ before stopping the page and emitting, so
  // Finished comes at most once and any callback the stopping page triggers is ignored.
  if (finished_) return;
  result_ = Failure(std::move(error));
  finished_ = true;
  page_->Stop();
  emit Finished();
}

void PageRender::Finish() {
  if (finished_) return;
  rendered_.seconds = page_->Seconds();
  result_ = std::move(rendered_);
  finished_ = true;
  page_->Stop();
  emit Finished();
}

}  // namespace zandrel::browser
