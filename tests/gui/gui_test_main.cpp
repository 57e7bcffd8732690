// One program for all window tests: they share the one application object.
#include <QApplication>

#include "gui/program_setup.h"
#include "gui_test_support.h"

int main(int argc, char** argv) {
  zandrel::gui::PrepareBeforeApplication();
  QApplication app(argc, argv);
  zandrel::gui::PrepareApplication(app);
  int failed = 0;
  failed += RunStatusPartsTests(argc, argv);
  failed += RunMainWindowTests(argc, argv);
  failed += RunLoginWindowTests(argc, argv);
  failed += RunUpdateCheckTests(argc, argv);
  failed += RunCopyCheckTests(argc, argv);
  return failed == 0 ? 0 : 1;
}
