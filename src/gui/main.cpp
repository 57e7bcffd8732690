// zandrel: the desktop program.
#include <QApplication>

#include "app/program_folder.h"
#include "gui/main_window.h"
#include "gui/program_setup.h"
#include "gui/screenshot.h"
#include "gui/update_check.h"

int main(int argc, char** argv) {
  zandrel::gui::PrepareBeforeApplication();
  QApplication app(argc, argv);
  zandrel::gui::PrepareApplication(app);

  zandrel::gui::MainWindowOptions options;
  options.programFolder = QString::fromStdString(zandrel::ProgramFolder());
  // ZANDREL_UPDATE_URL points the start-up check at another page; set but empty, it skips it.
  options.updatePageAddress = qEnvironmentVariableIsSet("ZANDREL_UPDATE_URL")
                                  ? qEnvironmentVariable("ZANDREL_UPDATE_URL")
                                  : QString::fromLatin1(zandrel::gui::kUpdatePageAddress);

  zandrel::gui::MainWindow window(std::move(options));
  window.show();
  // ZANDREL_SCREENSHOT_DIR: save pictures of both windows there and quit.
  if (qEnvironmentVariableIsSet("ZANDREL_SCREENSHOT_DIR")) {
    zandrel::gui::TakeScreenshots(window, qEnvironmentVariable("ZANDREL_SCREENSHOT_DIR"));
  }
  return app.exec();
}
