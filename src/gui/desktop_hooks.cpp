/*
 * Builds the real desktop hooks. Each dialog hook runs a modal Qt box or file dialog with exec()
 * and returns the user's answer. openInBrowser passes the address to QDesktopServices. The windows
 * reach all of these only through DesktopHooks, so other functions can be put in their place.
 */
#include "gui/desktop_hooks.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "gui/window_texts.h"

namespace zandrel::gui {

namespace {

void ShowNoticeBox(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

// The stop button is added next to Ok. Ok stays the default, so Enter does not stop the run. The
// answer is true only when the clicked button is that stop button.
bool ShowNoticeWithStopBox(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  QAbstractButton* stop =
      box.addButton(QString::fromUtf8(kStopRunButton), QMessageBox::DestructiveRole);
  stop->setObjectName(QStringLiteral("按钮_停止下载"));
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  return box.clickedButton() == stop;
}

// Yes is the default button; any result of exec() other than Yes, however the box was left, gives
// false.
bool AskYesNoBox(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

QString ChoosePagePathDialog(QWidget* parent, const SavePathDialogSetup& setup) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDirectory(setup.folder);
  dialog.setNameFilters(setup.filters);
  dialog.setDefaultSuffix(setup.defaultSuffix);
  dialog.selectFile(setup.initialName);
  // When the dialog is cancelled or no file was selected, the result is "". Otherwise separators
  // are turned into "/", matching the forward-slash paths the windows build.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return QDir::fromNativeSeparators(dialog.selectedFiles().constFirst());
}

}  // namespace

DesktopHooks DefaultDesktopHooks() {
  DesktopHooks hooks;
  hooks.showNotice = ShowNoticeBox;
  hooks.showNoticeWithStop = ShowNoticeWithStopBox;
  hooks.askYesNo = AskYesNoBox;
  hooks.choosePagePath = ChoosePagePathDialog;
  hooks.openInBrowser = [](const QUrl& address) { QDesktopServices::openUrl(address); };
  return hooks;
}

}  // namespace zandrel::gui
