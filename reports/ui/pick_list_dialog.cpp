/*
 * The pick-list dialog. Fill replaces the items and CentreOn places the dialog. done() runs on
 * both OK and Cancel: it stores the ticked numbers, comma-joined, in the hidden lblFilter, and
 * Result reads them from there. showEvent clears lblFilter, so Result reflects only the latest
 * close. Ask runs Fill, CentreOn, the modal run through UserPrompts and Result in that order, and
 * returns nullopt unless the dialog was accepted.
 */
#include "reports/ui/pick_list_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <QVBoxLayout>

#include "framework/user_prompts.h"

namespace orv::reports {

// lblFilter's initial text is never seen: the label is hidden, and its text is cleared each time
// the dialog is shown.
TfrmGrid::TfrmGrid(QWidget* parent)
    : QDialog(parent),
      AGrid(new QListWidget(this)),
      RzDialogButtons1(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      lblFilter(new QLabel(QStringLiteral("xxxx"), this)) {
  resize(340, 329);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  AGrid->setFont(mono);
  AGrid->setUniformItemSizes(true);
  lblFilter->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(AGrid);
  layout->addWidget(RzDialogButtons1);
  connect(RzDialogButtons1, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(RzDialogButtons1, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmGrid::Fill(const QString& caption, const std::vector<PickItem>& items) {
  setWindowTitle(caption);
  AGrid->clear();
  for (const PickItem& p : items) {
    auto* item = new QListWidgetItem(p.text, AGrid);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(p.number));
    // Keeps the item's natural width and fixes its height at 17 pixels.
    item->setSizeHint(QSize(item->sizeHint().width(), 17));
  }
}

void TfrmGrid::CentreOn(QWidget* mainWindow) {
  if (!mainWindow) return;
  const QRect m = mainWindow->frameGeometry();
  // Centres on the frame: with the main window at left 100 and width 800 and the dialog 340 wide,
  // x = 100 + 400 - 170 = 330.
  move(m.left() + m.width() / 2 - width() / 2, m.top() + m.height() / 2 - height() / 2);
}

QString TfrmGrid::Result() const { return lblFilter->text(); }

std::optional<QString> TfrmGrid::Ask(framework::UserPrompts& prompts, const QString& caption,
                                     const std::vector<PickItem>& items, QWidget* mainWindow) {
  Fill(caption, items);
  CentreOn(mainWindow);
  // done() also sets the text on Cancel, but it is returned only when the dialog was accepted.
  if (prompts.ExecModal(*this) != QDialog::Accepted) return std::nullopt;
  return Result();
}

void TfrmGrid::showEvent(QShowEvent* event) {
  // Clears the result of any earlier use before this showing.
  lblFilter->clear();
  QDialog::showEvent(event);
}

// Runs for accept and reject alike, before QDialog::done closes the dialog. It collects the
// UserRole numbers in list order, so ticked items numbered 2, 5 and 11 give "2,5,11", and no ticks
// give "".
void TfrmGrid::done(int result) {
  QStringList ticked;
  for (int i = 0; i < AGrid->count(); ++i)
    if (AGrid->item(i)->checkState() == Qt::Checked) ticked << QString::number(AGrid->item(i)->data(Qt::UserRole).toLongLong());
  lblFilter->setText(ticked.join(u','));
  QDialog::done(result);
}

}  // namespace orv::reports
