#include "browser/browser_setup.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

namespace zandrel::browser {

namespace {

constexpr const char* kFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";

// Adds a switch to the embedded browser's command line, unless it is there already.
void AddBrowserFlag(const QByteArray& flag) {
  QByteArray flags = qgetenv(kFlagsVariable);
  if (flags.split(' ').contains(flag)) return;
  if (!flags.isEmpty()) flags += ' ';
  qputenv(kFlagsVariable, flags + flag);
}

// True when a switch of that name (with or without a value) was given already.
bool HasBrowserFlag(const QByteArray& name) {
  const QList<QByteArray> flags = qgetenv(kFlagsVariable).split(' ');
  for (const QByteArray& flag : flags) {
    if (flag == name || flag.startsWith(name + '=')) return true;
  }
  return false;
}

}  // namespace

void PrepareBrowser() {
  // The embedded browser shares its graphics contexts with the windows.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The browser's sandbox cannot start as root.
  if (geteuid() == 0) AddBrowserFlag("--no-sandbox");
  // A page that allocates without end ends its own renderer instead of the machine's memory.
  if (!HasBrowserFlag("--js-flags")) {
    AddBrowserFlag("--js-flags=--max-old-space-size=" + QByteArray::number(kScriptHeapLimitMb));
  }
}

void PrepareWithoutWindows() {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Offscreen there is no graphics device to draw with.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") AddBrowserFlag("--disable-gpu");
}

void NameApplication(QCoreApplication& app) {
  Q_UNUSED(app);
  QCoreApplication::setApplicationName(QStringLiteral("zandrel"));
}

}  // namespace zandrel::browser
