// The login window: an embedded browser in which the user signs in and goes to the wanted page.
// Closed with its check box ticked, it hands the source of the page it shows to the next run.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "gui/desktop_hooks.h"
#include "run/captured_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

namespace zandrel::gui {

class LoginWindow : public QWidget {
  Q_OBJECT

 public:
  struct HandOver {
    CapturedPage* page = nullptr;
    // Puts the address into the main window's page address box.
    std::function<void(const QString&)> setPageAddress;
  };
  using ShowNotice = std::function<void(QWidget*, const QString&, const QString&)>;

  // A top-level window owned by `owner`; its browser uses `profile`, which outlives it.
  LoginWindow(QWidget* owner, QWebEngineProfile* profile, HandOver handOver, ShowNotice showNotice);

  // The browser has finished loading at least once since the window opened.
  bool PageLoaded() const { return pageLoaded_; }
  QWebEngineView* Browser() const { return browser_; }

 signals:
  // The page source has been handed over; the window closes right after.
  void SourceCaptured();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls(QWebEngineProfile* profile);
  void Navigate();
  void FinishCapture(const QString& source);

  HandOver handOver_;
  ShowNotice showNotice_;
  bool pageLoaded_ = false;
  bool capturing_ = false;  // the source has been asked for and has not arrived yet
  bool handedOver_ = false;

  QLabel* addressLabel_ = nullptr;
  QLineEdit* addressBox_ = nullptr;
  QPushButton* goButton_ = nullptr;
  QPushButton* reloadButton_ = nullptr;
  QPushButton* backButton_ = nullptr;
  QPushButton* forwardButton_ = nullptr;
  QCheckBox* takeSourceCheck_ = nullptr;
  QWebEngineView* browser_ = nullptr;
};

}  // namespace zandrel::gui
