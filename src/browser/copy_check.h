// The copy check: a saved page is opened in the embedded browser, with its own private profile,
// and every request the page makes is looked at. A local file that does not exist is a missing
// file; a request to the web is blocked and reported, so a copy that still depends on the web
// shows it. What the browser could not find is the check's finding. The page is opened from disk,
// or served: from a small web server on 127.0.0.1 that serves the copy's folder, as a copy whose
// scripts fetch files is meant to be opened.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;
class QUrl;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;

namespace zandrel::browser {
class CopyServer;
}

namespace zandrel::browser {

struct CopyCheckFindings {
  // Local files the page asked for that do not exist: relative to the page's folder when inside
  // it, else absolute. Each once, sorted, so that two checks of one copy read the same.
  QStringList missing;
  // Web addresses (http, https, ws, wss) the page tried to reach; blocked. Each once, sorted.
  QStringList web;
  // The page had not settled when the check's time was up.
  bool timedOut = false;

  bool Complete() const { return missing.isEmpty() && web.isEmpty(); }
};

struct CopyCheckTimes {
  // The page has settled when no request came for this long after its load and scrolling.
  int quietMs = 1000;
  // The whole check ends after this long, settled or not.
  int totalMs = 15000;
  // Between two scroll steps down the page (each one screen high).
  int scrollStepMs = 50;
};

class CopyCheck : public QObject {
  Q_OBJECT

 public:
  // The page is shown in `view` while it is checked, so that it is laid out at the view's size;
  // `view` must outlive the check or drop the page first. The check's page and profile belong to
  // the check.
  CopyCheck(QWebEngineView* view, CopyCheckTimes times = {}, QObject* parent = nullptr);
  ~CopyCheck() override;

  // Opens the page file from disk and starts the check; Finished follows. Once per check.
  void Start(const QString& pageFile);

  // Serves the page file's folder (or `root`, a folder that holds the page file at any depth, as
  // a site whose page names files of the folders above it) on 127.0.0.1 and starts the check of
  // the page as served from there; Finished follows. Requests to the server are the copy's
  // files; every other host is the web. False (and no check) when the server cannot listen or
  // the page is not inside `root`. Once per check.
  bool StartServed(const QString& pageFile, const QString& root = {});

  bool IsFinished() const { return finished_; }
  const CopyCheckFindings& Findings() const { return findings_; }
  QWebEnginePage* Page() const { return page_; }

 signals:
  void Finished();

 private:
  // Records one request (`icon`: the page's icon); true when it is to be blocked (it goes to the
  // web).
  bool Admit(const QUrl& address, bool icon);
  void Open(const QString& pageFile, const QUrl& address);
  void OnLoadFinished();
  void ScrollStep();
  void Finish();

  QString pageFolder_;  // absolute, ending in "/"
  CopyCheckTimes times_;
  CopyServer* server_ = nullptr;
  QWebEngineUrlRequestInterceptor* interceptor_ = nullptr;
  QWebEngineProfile* profile_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  QTimer* quiet_ = nullptr;
  QTimer* total_ = nullptr;
  CopyCheckFindings findings_;
  int scrollSteps_ = 0;
  bool loaded_ = false;
  bool settling_ = false;
  bool finished_ = false;
};

}  // namespace zandrel::browser
