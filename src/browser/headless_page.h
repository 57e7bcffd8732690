// The one page the program's browser opens other pages in: the render step, the snapshot and the
// copy check (with the window's panel) all use it, so a page meets the same locks and the same
// settling wherever it is opened.
//
// Locked down: a private profile that keeps nothing on disk; every request goes past the owner's
// rule first; the page cannot leave itself (no navigation of the main frame after its own load),
// open windows, show dialogs (alert, confirm, prompt and the question before unloading are
// answered without showing anything), download, choose files or be granted a permission.
//
// Settling: once the page has loaded and no request has come and none of its fetches has been
// pending for a quiet time (bounded by the load's time), it is scrolled down one viewport at a
// time, waiting for quiet after each step (bounded in all), so that lazily loaded parts load; then
// back to the top. Its renderer is ended when it grows past the memory limit.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QUrl>
#include <functional>

#include "app/page_renderer.h"

class QTimer;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestInfo;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;

namespace zandrel::browser {

// The viewport a page is laid out in when no view is given.
inline constexpr int kViewWidth = 1280;
inline constexpr int kViewHeight = 900;

struct HeadlessTimes {
  // The page is quiet when no request came and none of its fetches is pending for this long.
  int quietMs = 500;
  // The load must have gone quiet within this time; settling goes on with what came by then.
  int loadMs = 20000;
  // Scrolling down the page takes at most this long in all.
  int scrollMs = 10000;
  // How often the page's quiet and its renderer's memory are looked at.
  int pollMs = 100;
  // The renderer of the page may hold at most this much memory.
  qint64 memoryLimitMb = 1024;
};

// What the owner's rule decides for one request.
enum class RequestVerdict { Allow, Block };

class HeadlessPage : public QObject {
  Q_OBJECT

 public:
  // Sees each request of the page before it is made, on the interface thread.
  using RequestRule = std::function<RequestVerdict(const QWebEngineUrlRequestInfo& request)>;

  // The page is shown in `view` when one is given (it must outlive this object or drop the page
  // first); otherwise in a view of its own that is never shown on a screen, at the viewport's
  // size.
  HeadlessPage(RequestRule rule, HeadlessTimes times, QWebEngineView* view = nullptr,
               QObject* parent = nullptr);
  ~HeadlessPage() override;

  QWebEngineProfile* Profile() const { return profile_; }
  QWebEnginePage* Page() const { return page_; }

  // Loads the page and settles it; Settled or Failed follows. Once.
  void Load(const QUrl& address);
  // Ends the settling and the watch over the page: no signal follows, the page stops loading and
  // stays as it is.
  void Stop();

  // The load had not gone quiet when its time was up.
  bool TimedOut() const { return timedOut_; }
  // Since Load.
  double Seconds() const;
  // Why the page failed, after Failed.
  const RenderError& Error() const { return error_; }

 signals:
  // Loaded, quiet, scrolled through and back at the top. The memory watch goes on until Stop.
  void Settled();
  // The page did not load, or its renderer ended (Error says which). Nothing follows.
  void Failed();

 private:
  enum class Phase { Idle, Loading, Scrolling, Returning, Settled, Ended };

  void OnRequest(const QWebEngineUrlRequestInfo& request, bool& block);
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  void OnRendererEnded(bool killedHere);
  void Poll();
  void WhenQuiet(void (HeadlessPage::*next)());
  void ScrollStep();
  void BackToTop();
  void Fail(RenderError error);
  bool MemoryExceeded();

  RequestRule rule_;
  HeadlessTimes times_;
  Phase phase_ = Phase::Idle;
  QUrl address_;
  RenderError error_;
  QWebEngineUrlRequestInterceptor* interceptor_ = nullptr;
  QWebEngineProfile* profile_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  QWebEngineView* ownView_ = nullptr;
  QTimer* poll_ = nullptr;
  QElapsedTimer clock_;         // since Load
  qint64 lastRequestMs_ = 0;    // clock_ time of the last request
  qint64 phaseDeadlineMs_ = 0;  // the current wait ends here, quiet or not
  qint64 scrollEndMs_ = 0;      // scrolling ends here
  void (HeadlessPage::*afterQuiet_)() = nullptr;
  bool loaded_ = false;
  bool timedOut_ = false;
  bool askingPending_ = false;
  bool killedForMemory_ = false;
  int scrollSteps_ = 0;
};

}  // namespace zandrel::browser
