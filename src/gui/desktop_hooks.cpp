#include "gui/desktop_hooks.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace zandrel::gui {

namespace {

void ShowNoticeBox(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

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
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return QDir::fromNativeSeparators(dialog.selectedFiles().constFirst());
}

}  // namespace

DesktopHooks DefaultDesktopHooks() {
  DesktopHooks hooks;
  hooks.showNotice = ShowNoticeBox;
  hooks.askYesNo = AskYesNoBox;
  hooks.choosePagePath = ChoosePagePathDialog;
  hooks.openInBrowser = [](const QUrl& address) { QDesktopServices::openUrl(address); };
  return hooks;
}

}  // namespace zandrel::gui
