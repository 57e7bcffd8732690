/*
 * Runs the start-up update check. Start spawns a thread that fetches the page once and posts the
 * result back to the interface thread. There, Decide joins the thread, judges the page, may ask
 * the user and open the page in the browser, then emits Finished. Destroying the check stops its
 * fetch through the stop token and joins the thread.
 */
#include "gui/update_check.h"

#include <QMetaObject>
#include <QUrl>
#include <QWidget>
#include <exception>

#include "gui/guarded_slot.h"
#include "update/update_decision.h"

namespace zandrel::gui {

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

UpdateCheck::UpdateCheck(QWidget* window, QString pageAddress, DesktopHooks hooks)
    : QObject(window),
      window_(window),
      pageAddress_(std::move(pageAddress)),
      hooks_(std::move(hooks)) {}

UpdateCheck::~UpdateCheck() {
  // The stop is requested first so that a fetch in progress ends; otherwise the join would wait
  // for it.
  stop_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void UpdateCheck::Start() {
  if (started_) return;
  started_ = true;
  const std::string address = pageAddress_.toStdString();
  try {
    thread_ = std::thread([this, address] { Fetch(address); });
  } catch (const std::exception&) {
    emit Finished(false);  // no thread, no check
  }
}

void UpdateCheck::Fetch(const std::string& address) {
  // Nothing leaves the check's thread; a check that fails offers nothing.
  try {
    FetchResult fetched = fetcher_.Fetch(address);
    const bool ok = fetched.has_value();
    std::string body = ok ? std::move(*fetched) : std::string();
    // Back on the interface thread; dropped when the check is gone by then.
    QMetaObject::invokeMethod(this,
                              Guarded([this, body = std::move(body), ok] { Decide(body, ok); }),
                              Qt::QueuedConnection);
  } catch (...) {
    LogSlotError();
  }
}

void UpdateCheck::Decide(const std::string& body, bool fetchOk) {
  // Fetch posts this call as its last step, so the join only waits for the thread to end.
  if (thread_.joinable()) thread_.join();
  const UpdateDecision decision = CheckUpdatePage(body, fetchOk);
  if (decision.ask) {
    const bool yes = hooks_.askYesNo(window_, FromUtf8(kUpdateCaption), FromUtf8(decision.message));
    if (yes) hooks_.openInBrowser(QUrl(pageAddress_));
  }
  emit Finished(decision.ask);
}

}  // namespace zandrel::gui
