#pragma once
// The console's message boxes: the standard Qt message box laid out in the application's
// reading direction (right to left included), shown at a given place or centred.
#include <QMessageBox>
#include <QString>
#include <memory>

class QDialog;

namespace orv::framework {

// A message box with `text`, the icon and title of `type` and `buttons`, laid out in the
// application's layout direction (icon on the right in right-to-left mode). Owned by the caller.
std::unique_ptr<QMessageBox> CreateBiDiMessageDialog(const QString& text, QMessageBox::Icon type,
                                                     QMessageBox::StandardButtons buttons,
                                                     QWidget* parent = nullptr);
// Shows `dialog` modally: its left edge at x when x >= 0, its top edge at y when y >= 0, centred
// on the screen when both are negative. Returns the dialog's result.
int ShowDialogAt(QDialog& dialog, int x, int y);
// CreateBiDiMessageDialog shown with ShowDialogAt; returns the button pressed.
int BiDiMessageDlgPos(const QString& text, QMessageBox::Icon type, QMessageBox::StandardButtons buttons, int x,
                      int y, QWidget* parent = nullptr);
// The same centred on the screen.
int BiDiMessageDlg(const QString& text, QMessageBox::Icon type, QMessageBox::StandardButtons buttons,
                   QWidget* parent = nullptr);
// The title a box of `type` carries ("Error", "Warning", "Information", "Confirm").
QString DialogTitle(QMessageBox::Icon type);

}  // namespace orv::framework
