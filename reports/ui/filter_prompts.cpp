/*
 * Implements FilterPrompts with Qt message boxes, all under one caption, and with the shared
 * TfrmGrid for pick lists. The result of a pick comes from the dialog's own collection of ticked
 * items when it closes.
 */
#include "reports/ui/filter_prompts.h"

#include <QMessageBox>

#include "reports/ui/pick_list_dialog.h"

namespace orv::reports {

namespace {
const QString kCaption = QStringLiteral("Orvenstar Reports");
}

bool DialogFilterPrompts::Confirm(QWidget* parent, const QString& text) {
  // Cancel is the default button, and anything other than Ok, including closing the box, returns
  // false.
  return QMessageBox::question(parent, kCaption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

void DialogFilterPrompts::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, kCaption, text);
}

void DialogFilterPrompts::ShowInfo(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, kCaption, text);
}

std::optional<QString> DialogFilterPrompts::PickFromList(QWidget* parent, const QString& caption,
                                                         const std::vector<PickItem>& items) {
  picker_.Fill(caption, items);
  // Centres on the top-level window of `parent`. With no parent, CentreOn leaves the position
  // unchanged.
  picker_.CentreOn(parent ? parent->window() : nullptr);
  if (picker_.exec() != QDialog::Accepted) return std::nullopt;
  // Read only after Accepted; TfrmGrid::done has already stored the ticked numbers by then.
  return picker_.Result();
}

}  // namespace orv::reports
