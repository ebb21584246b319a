#include "data/mem_column.h"

#include <QDate>

namespace orv::data {

namespace {

template <typename T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// `v` is canonical for `type`: read it in place rather than through QVariant's conversions.
int64_t IntOf(const QVariant& v, FieldType type) {
  switch (v.metaType().id()) {
    case QMetaType::Int: return *static_cast<const int*>(v.constData());
    case QMetaType::LongLong: return *static_cast<const qlonglong*>(v.constData());
    case QMetaType::Bool: return *static_cast<const bool*>(v.constData()) ? 1 : 0;
    case QMetaType::QDate: return static_cast<const QDate*>(v.constData())->toJulianDay();
    default: return type == FieldType::Date ? v.toDate().toJulianDay() : v.toLongLong();
  }
}

}  // namespace

void Column::Reserve(size_t rows) {
  nulls_.reserve(rows);
  if (type_ == FieldType::Float) floats_.reserve(rows);
  else if (type_ == FieldType::String) stringIds_.reserve(rows);
  else ints_.reserve(rows);
}

void Column::Clear() {
  nulls_.clear();
  ints_.clear();
  floats_.clear();
  stringIds_.clear();
  texts_.Clear();
}

void Column::Append(const QVariant& value) {
  const bool null = !value.isValid() || value.isNull();
  nulls_.push_back(null ? 1 : 0);
  if (type_ == FieldType::Float) floats_.push_back(null ? 0.0 : value.toDouble());
  else if (type_ == FieldType::String) stringIds_.push_back(texts_.Intern(null ? QString() : value.toString()));
  else ints_.push_back(null ? 0 : IntOf(value, type_));
}

void Column::Set(size_t row, const QVariant& value) {
  const bool null = !value.isValid() || value.isNull();
  nulls_[row] = null ? 1 : 0;
  if (type_ == FieldType::Float) floats_[row] = null ? 0.0 : value.toDouble();
  else if (type_ == FieldType::String) stringIds_[row] = texts_.Intern(null ? QString() : value.toString());
  else ints_[row] = null ? 0 : IntOf(value, type_);
}

QVariant Column::Get(size_t row) const {
  if (nulls_[row]) return {};
  switch (type_) {
    case FieldType::Int32: return QVariant(static_cast<int>(ints_[row]));
    case FieldType::Int64: return QVariant(static_cast<qlonglong>(ints_[row]));
    case FieldType::Float: return QVariant(floats_[row]);
    case FieldType::String: return QVariant(StringAt(row));
    case FieldType::Date: return QVariant(QDate::fromJulianDay(ints_[row]));
    case FieldType::Boolean: return QVariant(ints_[row] != 0);
  }
  return {};
}

void Column::Erase(size_t row) {
  nulls_.erase(nulls_.begin() + static_cast<ptrdiff_t>(row));
  if (type_ == FieldType::Float) floats_.erase(floats_.begin() + static_cast<ptrdiff_t>(row));
  else if (type_ == FieldType::String) stringIds_.erase(stringIds_.begin() + static_cast<ptrdiff_t>(row));
  else ints_.erase(ints_.begin() + static_cast<ptrdiff_t>(row));
}

int Column::Compare(size_t a, size_t b) const {
  const bool na = nulls_[a] != 0, nb = nulls_[b] != 0;
  if (na || nb) return Order(!na, !nb);
  if (IsIntegral()) return Order(ints_[a], ints_[b]);
  if (type_ == FieldType::Float) return Order(floats_[a], floats_[b]);
  if (stringIds_[a] == stringIds_[b]) return 0;
  return StringAt(a).compare(StringAt(b));
}

int Column::CompareValue(size_t row, const QVariant& value) const {
  const bool na = nulls_[row] != 0, nb = !value.isValid() || value.isNull();
  if (na || nb) return Order(!na, !nb);
  if (IsIntegral()) return Order(ints_[row], IntOf(value, type_));
  if (type_ == FieldType::Float) return Order(floats_[row], value.toDouble());
  return StringAt(row).compare(value.toString());
}

}  // namespace orv::data
