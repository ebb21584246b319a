#pragma once
// What the engine reads: a named table of rows. The dataset layer adapts its datasets to this;
// tests use TableSource. Rows are read by position; the engine never changes a source.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace orv::reporting {

enum class FieldKind { String, Integer, Float, Boolean, Date, DateTime, Memo };

class DataSource {
 public:
  virtual ~DataSource() = default;
  // The dataset name templates use, e.g. "Data" in <Data."Total">.
  virtual QString name() const = 0;
  // Field names in field order.
  virtual QStringList fieldNames() const = 0;
  // Kind of field `field` (0-based).
  virtual FieldKind fieldType(int field) const = 0;
  // Number of rows.
  virtual int rowCount() const = 0;
  // Value of `field` in `row` (both 0-based); a null QVariant for an empty value.
  virtual QVariant value(int row, int field) const = 0;
  // Display format of `field` ("#,##0.00" for numbers, "dd/mm/yyyy" for dates), or empty.
  virtual QString displayFormat(int field) const { return {}; }

  // Index of the field named `name` (any letter case), or -1.
  int FieldIndex(const QString& name) const;
};

}  // namespace orv::reporting
