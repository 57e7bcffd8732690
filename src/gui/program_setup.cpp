#include "gui/program_setup.h"

#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QFont>

namespace zandrel::gui {

namespace {

// Adds a switch to the embedded browser's command line, unless it is there already.
void AddBrowserFlag(const QByteArray& flag) {
  const char* const name = "QTWEBENGINE_CHROMIUM_FLAGS";
  QByteArray flags = qgetenv(name);
  if (flags.split(' ').contains(flag)) return;
  if (!flags.isEmpty()) flags += ' ';
  qputenv(name, flags + flag);
}

}  // namespace

void PrepareBeforeApplication() {
  // The embedded browser shares its graphics contexts with the windows.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The browser's sandbox cannot start as root.
  if (geteuid() == 0) AddBrowserFlag("--no-sandbox");
}

void PrepareWithoutWindows() {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Offscreen there is no graphics device to draw with.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") AddBrowserFlag("--disable-gpu");
}

void PrepareApplication(QApplication& app) {
  QFont font = QApplication::font();
  font.setFamilies(
      {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"), font.family()});
  font.setPixelSize(12);
  app.setFont(font);
  app.setApplicationName(QStringLiteral("zandrel"));
}

}  // namespace zandrel::gui
