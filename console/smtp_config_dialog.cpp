/*
 * Lays out the SMTP settings dialog and ties each line edit to a field of the given dataset
 * through FieldLineEditBinding, so the dialog keeps no values of its own. OK accepts and Cancel
 * rejects, and the caller posts or cancels the row by that result.
 */
#include "console/smtp_config_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ui/field_line_edit_binding.h"

namespace orv::console {

// CustomizeWindowHint with only WindowTitleHint asks for a bare title bar, without the default
// system menu and window buttons.
TSMTPConfigfrm::TSMTPConfigfrm(data::Dataset& smtp, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      host_(new QLineEdit(this)),
      port_(new QLineEdit(this)),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      ok_(new QPushButton(tr("OK"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
  setWindowTitle(tr("SMTP Configurations"));
  setObjectName(QStringLiteral("SMTPConfigfrm"));
  // Port 25 or 587 can be typed, but 65535 cannot.
  port_->setValidator(new QIntValidator(0, 9999, port_));  // SMTPPORT is N4
  password_->setEchoMode(QLineEdit::Password);
  auto* group = new QGroupBox(tr("SMTP Configurations"), this);
  auto* form = new QFormLayout(group);
  form->addRow(tr("SMTP Host"), host_);
  form->addRow(tr("Port"), port_);
  form->addRow(tr("User Name"), user_);
  form->addRow(tr("Password"), password_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  // Enter in any field presses OK.
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects as well
  new data::FieldLineEditBinding(host_, &smtp, QStringLiteral("SMTPHOST"));
  new data::FieldLineEditBinding(port_, &smtp, QStringLiteral("SMTPPORT"));
  new data::FieldLineEditBinding(user_, &smtp, QStringLiteral("USERNAME"));
  new data::FieldLineEditBinding(password_, &smtp, QStringLiteral("PASSWORD"));
}

}  // namespace orv::console
