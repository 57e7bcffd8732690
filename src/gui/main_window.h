// The program's main window: the settings of a grab, the start of a run on the runner's thread, the
// run-status box, the browser panel (help, then each saved copy as checked), the login window and
// the update check at start-up. The layout, the last page save path, the render mode and the
// window's place are remembered between starts (QSettings, organisation "Zandrel", application
// "zandrel").
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string_view>
#include <vector>

#include "app/grab_runner.h"
#include "gui/desktop_hooks.h"
#include "gui/login_cookies.h"
#include "gui/status_bridge.h"
#include "gui/status_text_filter.h"

class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTextEdit;
class QWebEngineProfile;
class QWebEngineView;

namespace zandrel::browser {
class CopyCheck;
class InProcessRenderer;
}  // namespace zandrel::browser

namespace zandrel::gui {

using browser::CopyCheck;
class LoginWindow;
class UpdateCheck;

struct MainWindowOptions {
  // Holds the default page file "index.html" and "对应日志.txt"; "" = ProgramFolder() (the build
  // folder while the program runs from it, ~/Zandrel/ once installed).
  QString programFolder;
  // The update-information page checked at start-up; "" skips the check.
  QString updatePageAddress;
  DesktopHooks hooks = DefaultDesktopHooks();
};

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(MainWindowOptions options, QWidget* parent = nullptr);
  // A run still in progress is stopped (nothing more is downloaded) and its worker
  // is waited for; nothing is shown any more.
  ~MainWindow() override;

  bool RunInProgress() const { return runner_.Running(); }

  // Opens a new login window, modal for the whole program; it deletes itself when closed.
  LoginWindow* OpenLoginWindow();

  // The cookies of the login window's browser, sent with every request of the next runs.
  const LoginCookies& Cookies() const { return cookies_; }

 signals:
  // A run has ended; `pageSaved` is false when its page could not be fetched or written.
  void RunFinished(bool pageSaved);
  // The start-up update check is over; `offered` when the update question was asked.
  void UpdateCheckFinished(bool offered);
  // The check of a run's saved copy is over and its lines are in the status box.
  void CopyCheckFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A link or text dropped on the address box replaces its text.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void OnPaste();
  void OnBrowse();
  void ShowLayoutNote(const QString& note);
  void ChooseLayout(SaveLayout layout);
  // The render mode the two check boxes choose.
  RenderMode ChosenRenderMode() const;
  void OnRenderToggled(bool checked);
  void OnByPagePath();
  void OnByFileType();
  void RestoreSettings();
  void OnStart();
  void StopRunInProgress();
  void OnLogin();
  // The site copy the check box and the depth choose.
  SiteSettings ChosenSiteCopy() const;
  // `pages`: a site copy's pages, listed below the status lines.
  void OnRunEnded(bool pageSaved, const std::vector<CopiedPage>& pages);
  // The copy of a run in render mode is checked as served from its folder (its scripts fetch
  // files), every other copy from disk.
  void StartCopyCheck(const QString& pageFile, RenderMode mode);
  void OnCopyCheckFinished();
  void ShowStatus(std::string_view piece);
  void ShowNotice(const QString& caption, const QString& text);

  MainWindowOptions options_;

  SaveLayout layout_ = SaveLayout::ByFileType;  // as chosen in the window
  StatusTextFilter statusFilter_;
  StatusBridge bridge_;
  LoginCookies cookies_;
  // The window's runs, one at a time; the interface thread prepares and starts them.
  GrabRunner runner_;
  // The render step of the window's runs, in the window's own browser (on the interface thread).
  std::unique_ptr<browser::InProcessRenderer> renderer_;
  // The render mode of the run in progress or the last one: it decides how its copy is checked.
  RenderMode runRenderMode_ = RenderMode::Off;

  QWebEngineProfile* loginProfile_ = nullptr;
  UpdateCheck* updateCheck_ = nullptr;
  // The check of the last saved copy, whose page the browser panel shows.
  CopyCheck* copyCheck_ = nullptr;

  QLabel* addressLabel_ = nullptr;
  QLineEdit* addressBox_ = nullptr;
  QPushButton* pasteButton_ = nullptr;
  QGroupBox* layoutGroup_ = nullptr;
  QRadioButton* byPagePathRadio_ = nullptr;
  QRadioButton* byFileTypeRadio_ = nullptr;
  QTextEdit* layoutNoteBox_ = nullptr;
  QLabel* savePathLabel_ = nullptr;
  QLineEdit* savePathBox_ = nullptr;
  QPushButton* browseButton_ = nullptr;
  QCheckBox* mappingLogCheck_ = nullptr;
  QPushButton* loginButton_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QCheckBox* renderCheck_ = nullptr;
  QCheckBox* snapshotCheck_ = nullptr;
  QCheckBox* siteCheck_ = nullptr;
  QLabel* siteLevelLabel_ = nullptr;
  QSpinBox* siteLevelBox_ = nullptr;
  QGroupBox* statusGroup_ = nullptr;
  QPlainTextEdit* statusBox_ = nullptr;
  QWebEngineView* helpPanel_ = nullptr;
};

}  // namespace zandrel::gui
