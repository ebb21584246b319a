#include "data/field_binding.h"

#include "data/dataset.h"

namespace orv::data {

FieldBinding::FieldBinding(Dataset* dataset, QString fieldName, QObject* parent)
    : QObject(parent), dataset_(dataset), fieldName_(std::move(fieldName)) {
  if (dataset_) dataset_->AddObserver(this);
}

FieldBinding::~FieldBinding() {
  if (dataset_) dataset_->RemoveObserver(this);
}

Field* FieldBinding::field() const {
  if (!dataset_ || !dataset_->active()) return nullptr;
  return dataset_->FindField(fieldName_);
}

bool FieldBinding::Writable() const {
  const Field* f = field();
  return f && !f->readOnly() && dataset_->CanModify();
}

void FieldBinding::DatasetEvent(Dataset&, DataEvent event, int arg) {
  if (updating_) return;
  if (event == DataEvent::FieldChanged) {
    const Field* f = field();
    if (f && f->index() != arg && f->kind() == FieldKind::Data) return;
  }
  Refresh();
}

void FieldBinding::DatasetDestroyed(Dataset&) {
  dataset_ = nullptr;
  Refresh();
}

bool FieldBinding::BeginEdit() {
  if (!Writable()) return false;
  if (dataset_->editing()) return true;
  updating_ = true;
  try {
    dataset_->Edit();
  } catch (const std::exception& e) {
    updating_ = false;
    emit errorOccurred(QString::fromUtf8(e.what()));
    Refresh();
    return false;
  }
  updating_ = false;
  return true;
}

bool FieldBinding::Store(const QVariant& value) {
  Field* f = field();
  if (!f) return false;
  updating_ = true;
  try {
    f->SetValue(value);
  } catch (const std::exception& e) {
    updating_ = false;
    emit errorOccurred(QString::fromUtf8(e.what()));
    Refresh();
    return false;
  }
  updating_ = false;
  return true;
}

}  // namespace orv::data
