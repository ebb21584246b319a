/*
 * Builds the login dialog as a tool window: a form with the user ID and password fields above a
 * button row, where Login accepts and Cancel rejects. The caller runs it modally and then reads
 * both fields.
 */
#include "console/login_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace orv::console {

TfrmLogin::TfrmLogin(QWidget* parent)
    : QDialog(parent, Qt::Tool),
      editID_(new QLineEdit(this)),
      editPass_(new QLineEdit(this)),
      btnLogin_(new QPushButton(tr("Login"), this)),
      btnCancel_(new QPushButton(tr("Cancel"), this)) {
  setWindowTitle(tr("Login"));
  setObjectName(QStringLiteral("frmLogin"));
  editID_->setObjectName(QStringLiteral("editID"));
  editPass_->setObjectName(QStringLiteral("editPass"));
  // Only digits can be typed, and the empty text also passes, so the caller still checks for an
  // empty ID and for numbers beyond int range.
  editID_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), editID_));
  editPass_->setEchoMode(QLineEdit::Password);
  // As the default button, Login is pressed by Enter in either field.
  btnLogin_->setDefault(true);
  auto* form = new QFormLayout(this);
  form->addRow(tr("User ID:"), editID_);
  form->addRow(tr("Password:"), editPass_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnLogin_);
  buttons->addWidget(btnCancel_);
  form->addRow(buttons);
  connect(btnLogin_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
  resize(240, 98);
}

void TfrmLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Focus is set after the base class has shown the dialog, so the ID can be typed at once every
  // time the dialog opens.
  editID_->setFocus();
}

}  // namespace orv::console
