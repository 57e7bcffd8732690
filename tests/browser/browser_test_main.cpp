// One program for all browser tests: they share the one application object.
#include <QApplication>

#include "browser/browser_setup.h"
#include "browser_test_support.h"

int main(int argc, char** argv) {
  zandrel::browser::PrepareBrowser();
  QApplication app(argc, argv);
  zandrel::browser::NameApplication(app);
  int failed = 0;
  failed += RunCopyServerTests(argc, argv);
  failed += RunCopyCheckTests(argc, argv);
  failed += RunPageRenderTests(argc, argv);
  failed += RunCompanionRendererTests(argc, argv);
  return failed == 0 ? 0 : 1;
}
