#pragma once
// An in-memory DataSource: fields declared up front, rows appended as value lists.
#include <vector>

#include "reporting/data_source.h"

namespace orv::reporting {

class TableSource : public DataSource {
 public:
  explicit TableSource(QString name) : name_(std::move(name)) {}

  // Declares a field; all fields come before the first row.
  void AddField(const QString& name, FieldKind kind, const QString& displayFormat = {});
  // Appends a row; `values` has one entry per field (missing trailing entries are null).
  // Throws ReportError when it has more entries than fields.
  void AddRow(const QVariantList& values);
  // Removes every row, keeping the fields.
  void Clear() { cells_.clear(); }

  QString name() const override { return name_; }
  QStringList fieldNames() const override { return names_; }
  FieldKind fieldType(int field) const override { return kinds_.at(field); }
  int rowCount() const override;
  QVariant value(int row, int field) const override;
  QString displayFormat(int field) const override { return formats_.at(field); }

 private:
  QString name_;
  QStringList names_;
  std::vector<FieldKind> kinds_;
  QStringList formats_;
  std::vector<QVariant> cells_;  // row-major
};

}  // namespace orv::reporting
