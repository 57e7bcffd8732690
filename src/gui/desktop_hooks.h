// The points where the windows reach the desktop: notices, the Yes/No question, the file dialog
// and the default browser. Each is a replaceable function so that the windows can be driven
// without blocking on a modal dialog; DefaultDesktopHooks() gives the real ones.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace zandrel::gui {

// What the page save path dialog is set up with.
struct SavePathDialogSetup {
  QString folder;         // where it opens
  QString initialName;    // "index"
  QStringList filters;    // the two name filters, *.html first
  QString defaultSuffix;  // "html", added when the user types a name without one
};

struct DesktopHooks {
  // A notice with one OK button.
  std::function<void(QWidget* parent, const QString& caption, const QString& text)> showNotice;
  // A notice with OK and a button that stops the run in progress ("停止下载"); true when that
  // button was chosen.
  std::function<bool(QWidget* parent, const QString& caption, const QString& text)>
      showNoticeWithStop;
  // A question with Yes and No buttons; true for Yes.
  std::function<bool(QWidget* parent, const QString& caption, const QString& text)> askYesNo;
  // The chosen full path, or "" when the user cancelled.
  std::function<QString(QWidget* parent, const SavePathDialogSetup& setup)> choosePagePath;
  // Opens the address in the desktop's default browser.
  std::function<void(const QUrl& address)> openInBrowser;
};

DesktopHooks DefaultDesktopHooks();

}  // namespace zandrel::gui
