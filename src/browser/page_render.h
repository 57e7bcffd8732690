// The render step: the page loaded in the program's headless page (browser/headless_page.h) with
// the run's cookies, settled and scrolled through; every http(s) address the page requested is
// recorded, in order, and every other request is refused. For a snapshot, the document as the
// browser then holds it is taken as well. A renderer that grows past the memory limit is ended
// and the render fails.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/page_renderer.h"
#include "browser/headless_page.h"

class QWebEngineUrlRequestInfo;

namespace zandrel::browser {

class PageRender : public QObject {
  Q_OBJECT

 public:
  // The request's timeout bounds the load, whatever `times` says.
  explicit PageRender(RenderRequest request, HeadlessTimes times = {}, QObject* parent = nullptr);
  ~PageRender() override;

  // Loads the page; Finished follows. Once.
  void Start();
  // Ends the render at once with the error Stopped. Finished follows unless it came already.
  void Stop();

  bool IsFinished() const { return finished_; }
  const RenderResult& Result() const { return result_; }

 signals:
  void Finished();

 private:
  RequestVerdict Admit(const QWebEngineUrlRequestInfo& request);
  void OnSettled();
  // Takes the addresses the page saw fail into the result, then captures or finishes.
  void CollectFailures();
  void Capture();
  // The snapshot, with the font rules of the faces scripts added.
  void Snapshot(const QStringList& fontRules);
  void Fail(RenderError error);
  void Finish();

  RenderRequest request_;
  QUrl pageAddress_;
  HeadlessPage* page_ = nullptr;
  RenderResult result_;
  RenderedPage rendered_;
  bool started_ = false;
  bool finished_ = false;
  QSet<QString> seen_;
};

}  // namespace zandrel::browser
