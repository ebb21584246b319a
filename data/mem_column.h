#pragma once
// One field's values for every row of an in-memory dataset, stored by type (no QVariant per
// cell): integers, dates (Julian day) and booleans as int64, floats as double, text as the id
// of an interned text (a repeated name or time costs its characters once).
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

#include "data/field_type.h"
#include "textpool/text_pool.h"

namespace orv::data {

class Column {
 public:
  explicit Column(FieldType type) : type_(type) {}

  FieldType type() const { return type_; }
  size_t size() const { return nulls_.size(); }
  void Reserve(size_t rows);
  void Clear();

  // `value` is canonical for type() (see value_convert.h) or null.
  void Append(const QVariant& value);
  void Set(size_t row, const QVariant& value);
  QVariant Get(size_t row) const;
  void Erase(size_t row);

  bool IsNull(size_t row) const { return nulls_[row] != 0; }
  int64_t IntAt(size_t row) const { return ints_[row]; }         // Int32, Int64, Date, Boolean
  double FloatAt(size_t row) const { return floats_[row]; }      // Float
  // String; the reference is valid until the column next changes.
  const QString& StringAt(size_t row) const { return texts_.at(stringIds_[row]); }

  // Raw storage for tight loops (sorting); only the array of the column's type is filled.
  const uint8_t* nullData() const { return nulls_.data(); }
  const int64_t* intData() const { return ints_.data(); }
  const double* floatData() const { return floats_.data(); }
  const uint32_t* stringIdData() const { return stringIds_.data(); }  // ids into texts()
  const textpool::TextPool& texts() const { return texts_; }
  bool integral() const { return IsIntegral(); }

  // Order of two rows (nulls first): <0, 0 or >0.
  int Compare(size_t a, size_t b) const;
  // Order of a row against a canonical value (null sorts first).
  int CompareValue(size_t row, const QVariant& value) const;

 private:
  bool IsIntegral() const { return type_ != FieldType::Float && type_ != FieldType::String; }

  FieldType type_;
  std::vector<uint8_t> nulls_;
  std::vector<int64_t> ints_;
  std::vector<double> floats_;
  std::vector<uint32_t> stringIds_;
  textpool::TextPool texts_;  // a replaced text stays until Clear
};

}  // namespace orv::data
