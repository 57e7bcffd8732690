// Shared pieces of the window tests: dialogs that record instead of blocking, finding controls by
// their names, and waiting for runs.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <string>

#include "gui/desktop_hooks.h"
#include "gui/main_window.h"

namespace zandrel::gui::testing {

struct Shown {
  QString caption;
  QString text;
  bool operator==(const Shown&) const = default;
};

// Stands in for the desktop: notices and questions are recorded, the file dialog returns
// `chosenPath`, the question is answered with `answerYes`, opened addresses are recorded. A notice
// with a stop button is recorded among the notices and answered with `chooseStop`.
struct RecordingDesktop {
  QList<Shown> notices;
  int noticesWithStop = 0;
  bool chooseStop = false;
  QList<Shown> questions;
  QList<SavePathDialogSetup> dialogSetups;
  QList<QUrl> opened;
  QString chosenPath;
  bool answerYes = false;

  DesktopHooks Hooks();
};

// Forgets what the windows remembered (layout, save path, place) in earlier tests.
void ForgetWindowSettings();

// Options for a window under test: no update check unless asked, files in `programFolder`, and
// nothing remembered from earlier windows unless `keepSettings`.
MainWindowOptions TestOptions(RecordingDesktop& desktop, const QString& programFolder,
                              const QString& updatePageAddress = QString(),
                              bool keepSettings = false);

// The control of that object name; nullptr when there is none of that class.
template <typename T>
T* Control(const QWidget& window, const char* name) {
  return window.findChild<T*>(QString::fromUtf8(name));
}

// What the status box shows.
QString StatusText(const QWidget& window);

// Waits for the window's run to end; false when it does not end in time.
bool WaitForRunEnd(MainWindow& window);

QString Q(const std::string& utf8);

// The text as the status box shows it: CR LF line ends become "\n".
QString AsShown(const std::string& statusText);

}  // namespace zandrel::gui::testing

// The test groups, each with its own Qt Test object.
int RunStatusPartsTests(int argc, char** argv);
int RunMainWindowTests(int argc, char** argv);
int RunLoginWindowTests(int argc, char** argv);
int RunUpdateCheckTests(int argc, char** argv);
