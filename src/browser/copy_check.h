// The copy check: a saved page is opened in the program's headless page
// (browser/headless_page.h) and every request the page makes is looked at. A local file that does
// not exist is a missing file; a request to the web is blocked and reported, so a copy that still
// depends on the web shows it. What the browser could not find is the check's finding. The page
// is opened from disk, or served: from a web server on 127.0.0.1 that serves the copy's folder,
// as a copy whose scripts fetch files is meant to be opened.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "browser/headless_page.h"

class QUrl;
class QWebEnginePage;
class QWebEngineUrlRequestInfo;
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

// The check's bounds: its load and its scroll through the page take at most 15 s together.
inline constexpr HeadlessTimes kCopyCheckTimes = {.loadMs = 10000, .scrollMs = 5000};

class CopyCheck : public QObject {
  Q_OBJECT

 public:
  // The page is shown in `view` while it is checked and afterwards, from its top (`view` must
  // outlive the check or drop the page first); without a view it is laid out in one of its own
  // that is never shown. The check's page and profile belong to the check.
  explicit CopyCheck(QWebEngineView* view, HeadlessTimes times = kCopyCheckTimes,
                     QObject* parent = nullptr);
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
  QWebEnginePage* Page() const;

 signals:
  void Finished();

 private:
  // Records one request; blocks it when it goes to the web.
  RequestVerdict Admit(const QWebEngineUrlRequestInfo& request);
  void Open(const QString& pageFile, const QUrl& address);
  void Finish();

  QString pageFolder_;  // absolute, ending in "/"
  CopyServer* server_ = nullptr;
  HeadlessPage* page_ = nullptr;
  CopyCheckFindings findings_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace zandrel::browser
