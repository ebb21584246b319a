#include "framework/user_prompts.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QDialog>

#include "framework/mail_details_dialog.h"
#include "framework/message_dialogs.h"

namespace orv::framework {

QString DialogPrompts::SaveFileName(QWidget* parent, const QString& caption,
                                    const QString& startPath, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, startPath, filter);
}

QString DialogPrompts::OpenFileName(QWidget* parent, const QString& caption,
                                    const QString& startPath, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, startPath, filter);
}

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon type, const QString& title, const QString& text) {
  std::unique_ptr<QMessageBox> box = CreateBiDiMessageDialog(text, type, QMessageBox::Ok, parent);
  if (!title.isEmpty()) box->setWindowTitle(title);
  ShowDialogAt(*box, -1, -1);
}

}  // namespace

void DialogPrompts::ShowError(QWidget* parent, const QString& title, const QString& text) {
  ShowBox(parent, QMessageBox::Critical, title, text);
}

void DialogPrompts::ShowInfo(QWidget* parent, const QString& title, const QString& text) {
  ShowBox(parent, QMessageBox::Information, title, text);
}

void DialogPrompts::ShowWarning(QWidget* parent, const QString& text) {
  BiDiMessageDlg(text, QMessageBox::Warning, QMessageBox::Ok, parent);
}

bool DialogPrompts::Confirm(QWidget* parent, const QString& text) {
  return BiDiMessageDlg(text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, parent) == QMessageBox::Yes;
}

bool DialogPrompts::ConfirmOkCancel(QWidget* parent, const QString& title, const QString& text) {
  std::unique_ptr<QMessageBox> box =
      CreateBiDiMessageDialog(text, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, parent);
  if (!title.isEmpty()) box->setWindowTitle(title);
  box->setDefaultButton(QMessageBox::Cancel);
  return ShowDialogAt(*box, -1, -1) == QMessageBox::Ok;
}

UserPrompts::SaveChoice DialogPrompts::AskSaveChanges(QWidget* parent, const QString& what) {
  const auto answer = QMessageBox::question(
      parent, QObject::tr("Unsaved changes"),
      QObject::tr("Save the changes to %1?").arg(what),
      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (answer == QMessageBox::Save) return SaveChoice::Save;
  if (answer == QMessageBox::Discard) return SaveChoice::Discard;
  return SaveChoice::Cancel;
}

QColor DialogPrompts::PickColor(QWidget* parent, const QColor& initial) {
  return QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::white), parent, {},
                                QColorDialog::ShowAlphaChannel);
}

bool DialogPrompts::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

std::optional<MailDetails> DialogPrompts::AskMailDetails(QWidget* parent, const QString& subject) {
  MailDetailsDialog dialog(subject, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.details();
}

int DialogPrompts::ExecModal(QDialog& dialog) { return dialog.exec(); }

}  // namespace orv::framework
