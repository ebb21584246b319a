#pragma once
// TSMTPConfigfrm: the modal SMTP settings dialog — host, port, user name and password (shown
// as "*"; an empty one keeps the stored password) bound to the current row of a table with the SMTPConfig.DBF fields. The caller puts
// the row into edit or insert mode first and posts or cancels it by the result.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orv::data {
class Dataset;
}

namespace orv::console {

class TSMTPConfigfrm : public QDialog {
 public:
  // `smtp` must outlive the dialog.
  TSMTPConfigfrm(data::Dataset& smtp, QWidget* parent = nullptr);
  QLineEdit* editHost() const { return host_; }
  QLineEdit* editPort() const { return port_; }
  QLineEdit* editUser() const { return user_; }
  QLineEdit* editPassword() const { return password_; }
  QPushButton* btnOK() const { return ok_; }
  QPushButton* btnCancel() const { return cancel_; }

 private:
  QLineEdit* host_;
  QLineEdit* port_;
  QLineEdit* user_;
  QLineEdit* password_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace orv::console
