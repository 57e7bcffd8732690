/*
 * Prepares the embedded browser before the application exists, then gives the application its font
 * and its name.
 */
#include "gui/program_setup.h"

#include <QApplication>
#include <QFont>

#include "browser/browser_setup.h"

namespace zandrel::gui {

void PrepareBeforeApplication() { browser::PrepareBrowser(); }

void PrepareApplication(QApplication& app) {
  QFont font = QApplication::font();
  // Families are tried in order, so the toolkit's default family stays last as the fallback.
  font.setFamilies(
      {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"), font.family()});
  font.setPixelSize(12);
  app.setFont(font);
  browser::NameApplication(app);
}

}  // namespace zandrel::gui
