/*
 * Chains the pictures through timers. When the help panel finishes loading, the main window is
 * grabbed after a paint delay. Then a login window is opened and grabbed after a second delay, the
 * login window is closed, and the application quits.
 */
#include "gui/screenshot.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

#include "gui/login_window.h"
#include "gui/main_window.h"

namespace zandrel::gui {

namespace {

// Time for the browsers to paint what they have loaded.
constexpr int kPaintDelayMs = 1500;

void Save(QWidget& widget, const QString& path) {
  const bool saved = widget.grab().save(path);
  std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
}

void TakeLoginScreenshot(MainWindow& window, const QString& folder) {
  LoginWindow* login = window.OpenLoginWindow();
  // The login window is the timer's context, so the timer is dropped if that window goes first.
  QTimer::singleShot(kPaintDelayMs, login, [login, folder] {
    Save(*login, QDir(folder).filePath(QStringLiteral("login-window.png")));
    login->close();
    QApplication::quit();
  });
}

}  // namespace

void TakeScreenshots(MainWindow& window, const QString& folder) {
  QDir().mkpath(folder);
  auto* panel = window.findChild<QWebEngineView*>(QStringLiteral("互联网浏览器1"));
  auto shoot = [&window, folder] {
    QTimer::singleShot(kPaintDelayMs, &window, [&window, folder] {
      Save(window, QDir(folder).filePath(QStringLiteral("main-window.png")));
      TakeLoginScreenshot(window, folder);
    });
  };
  // A single-shot connection, so later page loads in the panel do not start a second round.
  QObject::connect(panel, &QWebEngineView::loadFinished, &window, shoot, Qt::SingleShotConnection);
}

}  // namespace zandrel::gui
