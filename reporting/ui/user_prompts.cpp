#include "reporting/ui/user_prompts.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace orv::reporting {

QString DialogPrompts::SaveFileName(QWidget* parent, const QString& caption,
                                    const QString& startPath, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, startPath, filter);
}

QString DialogPrompts::OpenFileName(QWidget* parent, const QString& caption,
                                    const QString& startPath, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, startPath, filter);
}

void DialogPrompts::ShowError(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::warning(parent, title, text);
}

void DialogPrompts::ShowInfo(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::information(parent, title, text);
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

}  // namespace orv::reporting
