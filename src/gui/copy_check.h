// The copy check: a saved page is opened from disk in the embedded browser, with its own private
// profile, and every request the page makes is looked at. A local file that does not exist is a
// missing file; a request to the web is blocked and reported, so a copy that still depends on the
// web shows it. What the browser could not find is the check's finding.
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

namespace zandrel::gui {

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

  // Opens the page file and starts the check; Finished follows. Once per check.
  void Start(const QString& pageFile);

  bool IsFinished() const { return finished_; }
  const CopyCheckFindings& Findings() const { return findings_; }
  QWebEnginePage* Page() const { return page_; }

 signals:
  void Finished();

 private:
  void Record(const QUrl& address, bool web);
  void OnLoadFinished();
  void ScrollStep();
  void Finish();

  QString pageFolder_;  // absolute, ending in "/"
  CopyCheckTimes times_;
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

}  // namespace zandrel::gui
