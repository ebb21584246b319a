#pragma once
// What the engine reads: a named table of rows. The dataset layer adapts its datasets to this;
// tests use TableSource. Rows are read by position; the engine never changes a source.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

#include "reporting/value.h"
#include "textpool/text_pool.h"

namespace orv::reporting {

enum class FieldKind { String, Integer, Float, Boolean, Date, DateTime, Memo };

// A field's values where a source keeps them in typed arrays, read in place: At gives what
// Value::FromVariant makes of value(), without a QVariant per read. Valid while the source and
// its rows stay unchanged (as they do while a report is prepared).
struct StoredColumn {
  enum class Storage : unsigned char { Integer, Float, Boolean, Date, Text };
  Storage storage = Storage::Integer;
  const uint8_t* nulls = nullptr;         // per stored row: non-zero for a null value
  const int64_t* ints = nullptr;          // Integer, Boolean, Date (its Julian day)
  const double* floats = nullptr;         // Float
  const uint32_t* textIds = nullptr;      // Text: ids into `texts`
  const textpool::TextPool* texts = nullptr;
  const uint32_t* rows = nullptr;         // the stored row at each position; null: the same
  int rowCount = 0;                       // positions, as rowCount() counts them

  // The value at position `pos`. REQUIRES 0 <= pos < rowCount.
  Value At(int pos) const {
    const size_t row = rows ? rows[pos] : static_cast<size_t>(pos);
    if (nulls[row]) return {};
    switch (storage) {
      case Storage::Integer: return Value::Number(static_cast<double>(ints[row]));
      case Storage::Float: return Value::Number(floats[row]);
      case Storage::Boolean: return Value::Bool(ints[row] != 0);
      case Storage::Date: return Value::FromJulianDay(ints[row]);
      case Storage::Text: return Value::Text(texts->at(textIds[row]));
    }
    return {};
  }
};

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
  // The stored values of `field` for reading in place, when the source keeps them so;
  // nullopt when it does not (value() then reads them).
  virtual std::optional<StoredColumn> storedColumn(int field) const { return std::nullopt; }

  // Index of the field named `name` (any letter case), or -1.
  int FieldIndex(const QString& name) const;
};

// One field of a source read by row: in place where the source keeps it stored, else through
// value(). Made for one preparation, over which the source does not change.
class FieldReader {
 public:
  FieldReader(const DataSource& source, int field)
      : source_(&source), field_(field), column_(source.storedColumn(field)),
        rowCount_(column_ ? column_->rowCount : source.rowCount()) {}

  int rowCount() const { return rowCount_; }
  // What Value::FromVariant makes of value(row, field). REQUIRES 0 <= row < rowCount().
  Value At(int row) const { return column_ ? column_->At(row) : Value::FromVariant(source_->value(row, field_)); }

 private:
  const DataSource* source_;
  int field_;
  std::optional<StoredColumn> column_;
  int rowCount_;
};

}  // namespace orv::reporting
