/*
 * Builds Qt message boxes titled by icon type and mirrored to the application's layout direction.
 * It shows any dialog modally at a requested position or centred. BiDiMessageDlg and
 * BiDiMessageDlgPos chain these steps and return the box's result.
 */
#include "framework/message_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>

namespace orv::framework {

QString DialogTitle(QMessageBox::Icon type) {
  switch (type) {
    case QMessageBox::Critical: return QObject::tr("Error");
    case QMessageBox::Warning: return QObject::tr("Warning");
    case QMessageBox::Question: return QObject::tr("Confirm");
    // NoIcon and Information both land here.
    default: return QObject::tr("Information");
  }
}

std::unique_ptr<QMessageBox> CreateBiDiMessageDialog(const QString& text, QMessageBox::Icon type,
                                                     QMessageBox::StandardButtons buttons, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(type, DialogTitle(type), text, buttons, parent);
  // Qt mirrors the whole layout, icon included, once the direction is set on the box itself.
  box->setLayoutDirection(QGuiApplication::layoutDirection());
  return box;
}

int ShowDialogAt(QDialog& dialog, int x, int y) {
  // Sized first, so frameGeometry holds the final size before it is centred or placed.
  dialog.adjustSize();
  QRect frame = dialog.frameGeometry();
  if (x < 0 && y < 0) {
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    if (screen) frame.moveCenter(screen->availableGeometry().center());
  } else {
    // With only one coordinate given, the other edge keeps the dialog's current position.
    if (x >= 0) frame.moveLeft(x);
    if (y >= 0) frame.moveTop(y);
  }
  dialog.move(frame.topLeft());
  return dialog.exec();
}

int BiDiMessageDlgPos(const QString& text, QMessageBox::Icon type, QMessageBox::StandardButtons buttons, int x,
                      int y, QWidget* parent) {
  std::unique_ptr<QMessageBox> box = CreateBiDiMessageDialog(text, type, buttons, parent);
  ShowDialogAt(*box, x, y);
  // Read after exec returns; the box is deleted when the unique_ptr leaves scope.
  return box->result();
}

int BiDiMessageDlg(const QString& text, QMessageBox::Icon type, QMessageBox::StandardButtons buttons,
                   QWidget* parent) {
  return BiDiMessageDlgPos(text, type, buttons, -1, -1, parent);
}

}  // namespace orv::framework
