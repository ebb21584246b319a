#include "data/field.h"

#include "data/dataset.h"
#include "data/display_format.h"
#include "data/lookup_link.h"
#include "data/value_convert.h"

namespace orv::data {

Field::Field(Dataset* dataset, QString name, FieldType type, int size, int index, int store)
    : dataset_(dataset), name_(std::move(name)), type_(type), size_(size), index_(index), store_(store) {}

Field::~Field() = default;

const LookupDef* Field::lookup() const { return lookup_ ? &lookup_->def() : nullptr; }

QVariant Field::Value() const { return dataset_->CurrentValue(*this); }

bool Field::IsNull() const { return !Value().isValid(); }

int Field::AsInteger() const {
  QVariant v = ToFieldValue(Value(), FieldType::Int32, 0, name_);
  return v.isValid() ? v.toInt() : 0;
}

qint64 Field::AsLargeInt() const {
  QVariant v = ToFieldValue(Value(), FieldType::Int64, 0, name_);
  return v.isValid() ? v.toLongLong() : 0;
}

double Field::AsFloat() const {
  QVariant v = ToFieldValue(Value(), FieldType::Float, 0, name_);
  return v.isValid() ? v.toDouble() : 0.0;
}

QString Field::AsString() const { return ValueText(Value(), type_); }

QDate Field::AsDate() const {
  QVariant v = ToFieldValue(Value(), FieldType::Date, 0, name_);
  return v.isValid() ? v.toDate() : QDate();
}

bool Field::AsBool() const {
  QVariant v = ToFieldValue(Value(), FieldType::Boolean, 0, name_);
  return v.isValid() && v.toBool();
}

QString Field::DisplayText() const { return orv::data::DisplayText(Value(), type_, displayFormat_); }

void Field::SetValue(const QVariant& value) { dataset_->SetFieldValue(*this, value); }

}  // namespace orv::data
