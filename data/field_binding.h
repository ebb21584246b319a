#pragma once
// The common part of data-aware widgets: a widget shows one field of a dataset's current row
// and writes what the user changes back through the dataset (Edit, then the field's setter,
// so OnValidate and the events run as for any other write). Errors from the dataset do not
// escape into Qt's event loop: they are reported by errorOccurred and the widget shows the
// field's value again.
#include <QObject>
#include <QString>
#include <QVariant>

#include "data/observer.h"

namespace orv::data {

class Dataset;
class Field;

class FieldBinding : public QObject, public DatasetObserver {
  Q_OBJECT

 public:
  ~FieldBinding() override;

  Dataset* dataset() const { return dataset_; }
  const QString& fieldName() const { return fieldName_; }
  // The bound field, or nullptr while the dataset is gone, closed or lacks it.
  Field* field() const;

  void DatasetEvent(Dataset& dataset, DataEvent event, int arg) override;
  void DatasetDestroyed(Dataset& dataset) override;

 signals:
  void errorOccurred(const QString& message);

 protected:
  FieldBinding(Dataset* dataset, QString fieldName, QObject* parent);
  // Shows the field's current value (and whether it can be changed) in the widget.
  virtual void Refresh() = 0;
  // Puts the dataset into Edit (Append when empty); false after reporting when it cannot.
  bool BeginEdit();
  // Sets the field; false after reporting when the value is refused.
  bool Store(const QVariant& value);
  // Whether the user may change the field now.
  bool Writable() const;
  bool updating() const { return updating_; }

 private:
  Dataset* dataset_;
  QString fieldName_;
  bool updating_ = false;  // our own writes: their notifications need no refresh
};

}  // namespace orv::data
