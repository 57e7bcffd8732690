// One program for all window tests: they share the one application object.
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "gui/program_setup.h"
#include "gui_test_support.h"

int main(int argc, char** argv) {
  // What the windows remember goes to a folder of this run, never to the user's settings, and
  // each test that makes a window starts from none (gui_test_support.h).
  QStandardPaths::setTestModeEnabled(true);
  QTemporaryDir settingsFolder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
  zandrel::gui::PrepareBeforeApplication();
  QApplication app(argc, argv);
  zandrel::gui::PrepareApplication(app);
  int failed = 0;
  failed += RunStatusPartsTests(argc, argv);
  failed += RunMainWindowTests(argc, argv);
  failed += RunLoginWindowTests(argc, argv);
  failed += RunUpdateCheckTests(argc, argv);
  return failed == 0 ? 0 : 1;
}
