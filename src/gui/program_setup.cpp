#include "gui/program_setup.h"

#include <QApplication>
#include <QFont>

namespace zandrel::gui {

void PrepareBeforeApplication() {
  // The embedded browser shares its graphics contexts with the windows.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
