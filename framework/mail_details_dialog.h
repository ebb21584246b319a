#pragma once
// The small dialog before a report goes out by e-mail: the recipient's address, the subject
// and a text. OK is enabled once the address looks like local@domain.
#include <QDialog>

#include "framework/user_prompts.h"

class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;

namespace orv::framework {

class MailDetailsDialog : public QDialog {
 public:
  explicit MailDetailsDialog(const QString& subject, QWidget* parent = nullptr);
  MailDetails details() const;
  QLineEdit* addressEdit() const { return address_; }
  QLineEdit* subjectEdit() const { return subject_; }
  QPlainTextEdit* textEdit() const { return text_; }
  QDialogButtonBox* buttons() const { return buttons_; }

 private:
  void UpdateOk();
  QLineEdit* address_;
  QLineEdit* subject_;
  QPlainTextEdit* text_;
  QDialogButtonBox* buttons_;
};

}  // namespace orv::framework
