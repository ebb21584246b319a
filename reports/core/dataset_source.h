#pragma once
// A dataset as the report engine reads it: rows in the dataset's current view (index order,
// filter and master range applied), values read on demand from the dataset itself, never
// copied. Lookup fields read like stored ones.
#include <QString>

#include "data/dataset.h"
#include "reporting/data_source.h"

namespace orv::reports {

class DatasetSource : public reporting::DataSource {
 public:
  // `dataset` must outlive the source; templates name it `name` (e.g. "ReportFilters").
  DatasetSource(QString name, data::Dataset& dataset) : name_(std::move(name)), dataset_(&dataset) {}

  QString name() const override { return name_; }
  QStringList fieldNames() const override;
  reporting::FieldKind fieldType(int field) const override;
  int rowCount() const override { return dataset_->RecordCount(); }  // 0 while closed
  QVariant value(int row, int field) const override { return dataset_->ValueAt(row, field); }
  QString displayFormat(int field) const override { return dataset_->field(field).displayFormat(); }
  // An in-memory dataset's stored fields, read in place.
  std::optional<reporting::StoredColumn> storedColumn(int field) const override;

 private:
  QString name_;
  data::Dataset* dataset_;
};

}  // namespace orv::reports
