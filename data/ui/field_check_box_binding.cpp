#include "data/ui/field_check_box_binding.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include "data/dataset.h"

namespace orv::data {

FieldCheckBoxBinding::FieldCheckBoxBinding(QCheckBox* box, Dataset* dataset, const QString& fieldName)
    : FieldBinding(dataset, fieldName, box), box_(box) {
  connect(box, &QCheckBox::clicked, this, &FieldCheckBoxBinding::Clicked);
  Refresh();
}

void FieldCheckBoxBinding::Clicked(bool checked) {
  if (!BeginEdit() || !Store(checked)) Refresh();
}

void FieldCheckBoxBinding::Refresh() {
  if (!box_) return;
  bool checked = false;
  try {
    if (const Field* f = field()) checked = f->AsBool();
  } catch (const std::exception& e) {
    emit errorOccurred(QString::fromUtf8(e.what()));
  }
  const QSignalBlocker block(box_);
  box_->setChecked(checked);
  box_->setEnabled(Writable());
}

}  // namespace orv::data
