#pragma once
// A QCheckBox bound to a Boolean field of the current row: a click puts the dataset into
// Edit and sets the field at once (a refused value unticks / reticks the box).
#include <QPointer>

#include "data/field_binding.h"

class QCheckBox;

namespace orv::data {

class FieldCheckBoxBinding : public FieldBinding {
  Q_OBJECT

 public:
  // The binding is a child of `box` and ends with it; `dataset` is not owned.
  FieldCheckBoxBinding(QCheckBox* box, Dataset* dataset, const QString& fieldName);

 protected:
  void Refresh() override;

 private:
  void Clicked(bool checked);

  QPointer<QCheckBox> box_;
};

}  // namespace orv::data
