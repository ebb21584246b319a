/*
 * Builds the e-mail form over OK and Cancel: the address, the subject prefilled with the given
 * text, and the body. OK stays enabled only while the trimmed address passes a one-@ check, and
 * details() hands back the entered values.
 */
#include "framework/mail_details_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace orv::framework {

MailDetailsDialog::MailDetailsDialog(const QString& subject, QWidget* parent)
    : QDialog(parent),
      address_(new QLineEdit(this)),
      subject_(new QLineEdit(subject, this)),
      text_(new QPlainTextEdit(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setWindowTitle(tr("Send by e-mail"));
  auto* form = new QFormLayout(this);
  form->addRow(tr("To:"), address_);
  form->addRow(tr("Subject:"), subject_);
  form->addRow(tr("Text:"), text_);
  form->addRow(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Rechecked on every edit of the address; the constructor's own call below sets the starting
  // state, with OK off for an empty address.
  connect(address_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  UpdateOk();
}

MailDetails MailDetailsDialog::details() const {
  return {address_->text().trimmed(), subject_->text(), text_->toPlainText()};
}

void MailDetailsDialog::UpdateOk() {
  // The mail library checks the address in full; this only keeps OK off for a plain typo.
  static const QRegularExpression kAddress(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
  // Requires exactly one @ with non-blank, @-free text on both sides: "a@b" passes, while "a@@b"
  // and "a b@c" fail.
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(kAddress.match(address_->text().trimmed()).hasMatch());
}

}  // namespace orv::framework
