// The update check at start-up: the update-information page is fetched on a thread of its own,
// so the window stays responsive, and the question is asked on the interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <stop_token>
#include <string>
#include <thread>

#include "gui/desktop_hooks.h"
#include "net/transfer_engine.h"

class QWidget;

namespace zandrel::gui {

// Where the program looks for a newer version.
inline constexpr const char* kUpdatePageAddress = "https://zandrel.example/update.html";

class UpdateCheck : public QObject {
  Q_OBJECT

 public:
  // `window` is the parent of the question; the check belongs to it.
  UpdateCheck(QWidget* window, QString pageAddress, DesktopHooks hooks);
  // A fetch still running is cancelled and waited for.
  ~UpdateCheck() override;

  // Starts the fetch; a second call does nothing, so the check runs once.
  void Start();

 signals:
  // The check is over; `offered` when the user was asked.
  void Finished(bool offered);

 private:
  void Fetch(const std::string& address);  // on the check's own thread
  void Decide(const std::string& body, bool fetchOk);

  QWidget* window_;
  QString pageAddress_;
  DesktopHooks hooks_;
  // Stopped when the check goes: its fetch ends at once.
  std::stop_source stop_;
  TransferEngine fetcher_{{}, stop_.get_token()};
  std::thread thread_;
  bool started_ = false;
};

}  // namespace zandrel::gui
