#include "admin/users/mask_list_binding.h"

#include <QListWidget>
#include <QSignalBlocker>

#include "data/dataset.h"

namespace orv::admin {

MaskListBinding::MaskListBinding(QListWidget* list, data::Dataset* dataset, const QString& fieldName)
    : FieldBinding(dataset, fieldName, list), list_(list) {
  connect(list, &QListWidget::itemChanged, this, &MaskListBinding::ItemChanged);
  Refresh();
}

int64_t MaskListBinding::TickedMask() const {
  int64_t mask = 0;
  if (!list_) return mask;
  for (int i = 0; i < list_->count() && i < 63; ++i)
    if (list_->item(i)->checkState() == Qt::Checked) mask |= int64_t{1} << i;
  return mask;
}

void MaskListBinding::ItemChanged(QListWidgetItem*) {
  // itemChanged also reports a change of an item's flags (the window making the list read-only
  // or editable); only a changed tick is the user's, and only that may start an edit.
  const int64_t ticked = TickedMask();
  if (ticked == shownMask_) return;
  if (!BeginEdit() || !Store(static_cast<qlonglong>(ticked))) {
    Refresh();
    return;
  }
  shownMask_ = ticked;
}

void MaskListBinding::Refresh() {
  if (!list_) return;
  int64_t mask = 0;
  try {
    if (const data::Field* f = field()) mask = f->AsLargeInt();
  } catch (const std::exception& e) {
    emit errorOccurred(QString::fromUtf8(e.what()));  // a damaged value ticks nothing
  }
  const QSignalBlocker block(list_);
  for (int i = 0; i < list_->count(); ++i)
    list_->item(i)->setCheckState(i < 63 && (mask >> i) & 1 ? Qt::Checked : Qt::Unchecked);
  shownMask_ = TickedMask();
}

}  // namespace orv::admin
