#pragma once
// TfrmLogin: the modal login dialog — user ID (digits only) and password (shown as "*").
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orv::console {

class TfrmLogin : public QDialog {
 public:
  explicit TfrmLogin(QWidget* parent = nullptr);
  QLineEdit* editID() const { return editID_; }
  QLineEdit* editPass() const { return editPass_; }
  QPushButton* btnLogin() const { return btnLogin_; }
  QPushButton* btnCancel() const { return btnCancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* editID_;
  QLineEdit* editPass_;
  QPushButton* btnLogin_;
  QPushButton* btnCancel_;
};

}  // namespace orv::console
