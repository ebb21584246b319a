#pragma once
// A QLineEdit bound to a field of the current row. Typing puts the dataset into Edit; the
// text goes into the field when editing finishes or, at the latest, when the row is posted.
#include <QPointer>

#include "data/field_binding.h"

class QLineEdit;

namespace orv::data {

class FieldLineEditBinding : public FieldBinding {
  Q_OBJECT

 public:
  // The binding is a child of `edit` and ends with it; `dataset` is not owned.
  FieldLineEditBinding(QLineEdit* edit, Dataset* dataset, const QString& fieldName);

  // Writes typed text into the field; a refused value throws (the post stops).
  void FlushEdits(Dataset& dataset) override;

 protected:
  void Refresh() override;

 private:
  void TextEdited();
  void EditingFinished();

  QPointer<QLineEdit> edit_;
  bool pending_ = false;  // typed text not yet in the field
};

}  // namespace orv::data
