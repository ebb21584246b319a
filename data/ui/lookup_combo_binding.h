#pragma once
// A QComboBox that lists the rows of a list dataset by a display field and writes the chosen
// row's key field into a field of the current row of the bound dataset (e.g. a task's
// RECGROUPID chosen by recipient group NAME). The list follows the list dataset's changes.
#include <QPointer>

#include "data/field_binding.h"

class QComboBox;

namespace orv::data {

class LookupComboBinding : public FieldBinding {
  Q_OBJECT

 public:
  // The binding is a child of `combo` and ends with it; neither dataset is owned.
  LookupComboBinding(QComboBox* combo, Dataset* dataset, const QString& fieldName, Dataset* list,
                     const QString& listKeyField, const QString& listDisplayField);
  ~LookupComboBinding() override;

  void DatasetEvent(Dataset& dataset, DataEvent event, int arg) override;
  void DatasetDestroyed(Dataset& dataset) override;

 protected:
  void Refresh() override;

 private:
  void FillList();
  void Activated(int index);

  QPointer<QComboBox> combo_;
  Dataset* list_;
  QString listKeyField_, listDisplayField_;
};

}  // namespace orv::data
