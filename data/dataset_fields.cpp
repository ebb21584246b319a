// Field definitions and the values of the current row or of a row by position.
#include <algorithm>

#include "data/dataset.h"
#include "data/display_format.h"
#include "data/error.h"
#include "data/field_list.h"
#include "data/lookup_link.h"
#include "data/value_convert.h"

namespace orv::data {

Field* Dataset::FindField(const QString& name) const {
  for (const auto& f : fields_)
    if (f->name().compare(name, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

Field& Dataset::FieldByName(const QString& name) const {
  Field* f = FindField(name);
  if (!f) throw DatasetError(QStringLiteral("Field '%1' not found in dataset '%2'").arg(name, name_));
  return *f;
}

Field& Dataset::AddDataField(const QString& name, FieldType type, int size) {
  if (active()) throw DatasetError(QStringLiteral("Cannot add field '%1': dataset '%2' is open").arg(name, name_));
  if (name.trimmed().isEmpty()) throw DatasetError(QStringLiteral("A field of dataset '%1' has no name").arg(name_));
  if (FindField(name)) throw DatasetError(QStringLiteral("Duplicate field name '%1' in dataset '%2'").arg(name, name_));
  if (size < 0) throw DatasetError(QStringLiteral("Field '%1' has a negative size").arg(name));
  const int index = FieldCount();
  const int store = DataFieldCount();
  fields_.push_back(std::unique_ptr<Field>(new Field(this, name, type, type == FieldType::String ? size : 0, index, store)));
  dataFields_.push_back(fields_.back().get());
  return *fields_.back();
}

Field& Dataset::AddLookupField(const QString& name, FieldType type, int size, const LookupDef& def) {
  if (active()) throw DatasetError(QStringLiteral("Cannot add field '%1': dataset '%2' is open").arg(name, name_));
  if (FindField(name)) throw DatasetError(QStringLiteral("Duplicate field name '%1' in dataset '%2'").arg(name, name_));
  auto link = std::make_unique<LookupLink>(def);
  fields_.push_back(std::unique_ptr<Field>(new Field(this, name, type, type == FieldType::String ? size : 0, FieldCount(), -1)));
  fields_.back()->lookup_ = std::move(link);
  return *fields_.back();
}

void Dataset::RemoveDataFields() {
  if (active()) throw DatasetError(QStringLiteral("Cannot remove fields: dataset '%1' is open").arg(name_));
  std::vector<std::unique_ptr<Field>> kept;
  for (auto& f : fields_)
    if (f->lookup_) kept.push_back(std::move(f));
  fields_ = std::move(kept);
  dataFields_.clear();
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = static_cast<int>(i);
}

void Dataset::PutLookupFieldsLast() {
  std::stable_partition(fields_.begin(), fields_.end(), [](const auto& f) { return !f->lookup_; });
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = static_cast<int>(i);
}

QVariant Dataset::LookupValue(const Field& field, const std::function<QVariant(int)>& keyValue) {
  LookupLink& link = *field.lookup_;
  QVariantList keys;
  for (const QString& k : link.def().keys) keys.push_back(keyValue(FieldByName(k).index()));
  QVariant v = link.Find(keys);
  return v.isValid() ? ToFieldValue(v, field.type(), field.size(), field.name()) : QVariant();
}

QVariant Dataset::CurrentValue(const Field& field) {
  CheckActive("read a field");
  if (field.lookup_) return LookupValue(field, [this](int i) { return CurrentValue(*fields_[static_cast<size_t>(i)]); });
  if (editing()) return buffer_[static_cast<size_t>(field.store_)];
  return DoHasCurrent() ? DoReadCurrent(field.store_) : QVariant();
}

void Dataset::SetFieldValue(Field& field, const QVariant& value) {
  CheckActive("set a field");
  if (!editing())
    throw DatasetError(QStringLiteral("Dataset '%1' is not in edit or insert mode").arg(name_));
  if (field.readOnly()) throw DatasetError(QStringLiteral("Field '%1' cannot be modified").arg(field.name()));
  if (field.validating_)
    throw DatasetError(QStringLiteral("Field '%1' cannot be set while it is being validated").arg(field.name()));
  QVariant converted = ToFieldValue(value, field.type(), field.size(), field.name());
  QVariant& slot = buffer_[static_cast<size_t>(field.store_)];
  if (field.OnValidate) {
    QVariant old = slot;
    slot = std::move(converted);
    field.validating_ = true;
    try {
      EventScope scope(this, "OnValidate");
      field.OnValidate(field);
    } catch (...) {
      field.validating_ = false;
      buffer_[static_cast<size_t>(field.store_)] = std::move(old);
      throw;
    }
    field.validating_ = false;
  } else {
    slot = std::move(converted);
  }
  changed_[static_cast<size_t>(field.store_)] = 1;
  modified_ = true;
  if (!quietFields_) Notify(DataEvent::FieldChanged, field.index());
}

void Dataset::CheckRow(int row) {
  CheckActive("read a row");
  if (row < 0 || row >= DoRowCount())
    throw DatasetError(QStringLiteral("Row %1 is outside the %2 rows of dataset '%3'").arg(row).arg(DoRowCount()).arg(name_));
}

QVariant Dataset::StoredValueAt(int row, int fieldIndex) {
  CheckRow(row);
  const Field& f = field(fieldIndex);
  if (f.lookup_) return LookupValue(f, [this, row](int i) { return StoredValueAt(row, i); });
  return DoRead(row, f.store_);
}

QVariant Dataset::ValueAt(int row, int fieldIndex) {
  CheckRow(row);
  if (state_ != DatasetState::Edit || row != DoCursor()) return StoredValueAt(row, fieldIndex);
  return CurrentValue(field(fieldIndex));
}

QString Dataset::DisplayTextAt(int row, int fieldIndex) {
  const Field& f = field(fieldIndex);
  return DisplayText(ValueAt(row, fieldIndex), f.type(), f.displayFormat());
}

QVariant Dataset::Lookup(const QString& keyFields, const QVariantList& values, const QString& resultField) {
  const QStringList names = ParseFieldList(keyFields);
  if (names.isEmpty() || names.size() != values.size())
    throw DatasetError(QStringLiteral("Lookup on dataset '%1' needs as many values as fields (%2)").arg(name_, keyFields));
  if (!active()) return {};
  std::vector<int> idx;
  QVariantList wanted;
  for (int i = 0; i < names.size(); ++i) {
    const Field& f = FieldByName(names[i]);
    idx.push_back(f.index());
    wanted.push_back(ToFieldValue(values[i], f.type(), 0, f.name()));
  }
  const int result = FieldByName(resultField).index();
  const int n = DoRowCount();
  for (int row = 0; row < n; ++row) {
    bool match = true;
    for (size_t k = 0; k < idx.size() && match; ++k)
      match = SameValue(StoredValueAt(row, idx[k]), wanted[static_cast<int>(k)], field(idx[k]).type());
    if (match) return StoredValueAt(row, result);
  }
  return {};
}

}  // namespace orv::data
