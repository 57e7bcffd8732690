/*
 * Helpers for the window tests. The hooks record every dialog into the RecordingDesktop instead of
 * showing it. TestOptions clears the remembered settings before it builds the options. The run
 * wait relies on the window's RunFinished signal.
 */
#include "gui_test_support.h"

#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>

namespace zandrel::gui::testing {

// Each lambda captures this, so the RecordingDesktop must outlive any window that holds these
// hooks.
DesktopHooks RecordingDesktop::Hooks() {
  DesktopHooks hooks;
  hooks.showNotice = [this](QWidget*, const QString& caption, const QString& text) {
    notices.append({caption, text});
  };
  hooks.showNoticeWithStop = [this](QWidget*, const QString& caption, const QString& text) {
    notices.append({caption, text});
    ++noticesWithStop;
    return chooseStop;
  };
  hooks.askYesNo = [this](QWidget*, const QString& caption, const QString& text) {
    questions.append({caption, text});
    return answerYes;
  };
  hooks.choosePagePath = [this](QWidget*, const SavePathDialogSetup& setup) {
    dialogSetups.append(setup);
    return chosenPath;
  };
  hooks.openInBrowser = [this](const QUrl& address) { opened.append(address); };
  return hooks;
}

void ForgetWindowSettings() {
  // Clears the whole store for this organization and application name, which gui_test_main points
  // at a temporary folder.
  QSettings settings(QStringLiteral("Zandrel"), QStringLiteral("zandrel"));
  settings.clear();
}

MainWindowOptions TestOptions(RecordingDesktop& desktop, const QString& programFolder,
                              const QString& updatePageAddress, bool keepSettings) {
  // This must happen before the window is built, or the window would read the earlier test's
  // layout and paths.
  if (!keepSettings) ForgetWindowSettings();
  MainWindowOptions options;
  options.programFolder = programFolder;
  options.updatePageAddress = updatePageAddress;
  options.hooks = desktop.Hooks();
  return options;
}

QString StatusText(const QWidget& window) {
  const auto* box = Control<QPlainTextEdit>(window, "编辑框_运行状态");
  return box ? box->toPlainText() : QString();
}

bool WaitForRunEnd(MainWindow& window) {
  if (!window.RunInProgress()) return true;
  QSignalSpy ended(&window, &MainWindow::RunFinished);
  // The spy is made only after the check, so the run can end before the spy exists. Checking
  // RunInProgress again keeps a timeout from counting as a failure in that case. The wait is at
  // most 120 seconds.
  return ended.wait(120000) || !window.RunInProgress();
}

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

QString AsShown(const std::string& statusText) {
  QString text = Q(statusText);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace zandrel::gui::testing
