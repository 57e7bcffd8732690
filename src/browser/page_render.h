// The render step: the page loaded in the embedded browser without a window, in a private
// profile of its own that keeps nothing on disk, with the run's cookies, at a desktop screen's
// size. It waits until the page has loaded and no request has been pending for a while, scrolls
// down a screen at a time (waiting for quiet after each step) so that lazily loaded parts load,
// then goes back to the top. Every http(s) address the page requested is recorded, in order.
// For a snapshot, the document as the browser then holds it is taken as well.
//
// The page is kept on a short leash: navigations away from it, pop-ups, downloads, permission
// prompts, dialogs and every request other than http(s) are refused, and a renderer that grows
// past the memory limit is ended (the render fails with a line that says so).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/page_renderer.h"

class QTimer;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;
class QWebEngineLoadingInfo;

namespace zandrel::browser {

struct RenderTimes {
  // The page is quiet when no request came and none of its fetches is pending for this long.
  int quietMs = 500;
  // Scrolling down the page takes at most this long in all.
  int scrollMs = 10000;
  // How often the step looks at the page's quiet and its renderer's memory.
  int pollMs = 100;
  // The renderer of the page may hold at most this much memory.
  qint64 memoryLimitMb = 1024;
};

// The viewport the page is laid out in.
inline constexpr int kRenderWidth = 1280;
inline constexpr int kRenderHeight = 900;

class PageRender : public QObject {
  Q_OBJECT

 public:
  explicit PageRender(RenderRequest request, RenderTimes times = {}, QObject* parent = nullptr);
  ~PageRender() override;

  // Loads the page; Finished follows. Once.
  void Start();
  // Ends the render at once: not ok, reason "已停止". Finished follows unless it came already.
  void Stop();

  bool IsFinished() const { return phase_ == Phase::Done; }
  const RenderResult& Result() const { return result_; }

 signals:
  void Finished();

 private:
  enum class Phase { Idle, Loading, Scrolling, Returning, Capturing, Done };

  // True when the request is refused; records the http(s) ones.
  bool Intercept(const QUrl& address);
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  void OnRendererEnded(bool killedHere);
  void Poll();
  void WhenQuiet(void (PageRender::*next)());
  void ScrollStep();
  void AfterTop();
  // Takes the addresses the page saw fail into the result, then captures or finishes.
  void CollectFailures();
  void Capture();
  // The snapshot, with the font rules of the faces scripts added.
  void Snapshot(const QStringList& fontRules);
  void Fail(const std::string& reason);
  void Finish();
  bool MemoryExceeded();

  RenderRequest request_;
  RenderTimes times_;
  RenderResult result_;
  Phase phase_ = Phase::Idle;
  QUrl pageAddress_;
  QWebEngineUrlRequestInterceptor* interceptor_ = nullptr;
  QWebEngineProfile* profile_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  QWebEngineView* view_ = nullptr;
  QTimer* poll_ = nullptr;
  QElapsedTimer clock_;         // since Start
  qint64 lastRequestMs_ = 0;    // clock_ time of the last request
  qint64 phaseDeadlineMs_ = 0;  // the current wait ends here, quiet or not
  qint64 scrollEndMs_ = 0;      // scrolling ends here
  void (PageRender::*afterQuiet_)() = nullptr;
  bool loaded_ = false;
  bool askingPending_ = false;
  bool killedForMemory_ = false;
  int scrollSteps_ = 0;
  QSet<QString> seen_;
};

}  // namespace zandrel::browser
