/*
 * Adapts a dataset to the reporting side: it lists the field names in field order and maps each
 * field's type onto a reporting kind. When the dataset is a MemDataset that can give a view of a
 * field, it also hands out that column's stored arrays directly.
 */
#include "reports/core/dataset_source.h"

#include "data/field.h"
#include "data/mem_dataset.h"

namespace orv::reports {

QStringList DatasetSource::fieldNames() const {
  QStringList names;
  names.reserve(dataset_->FieldCount());
  for (int i = 0; i < dataset_->FieldCount(); ++i) names << dataset_->field(i).name();
  return names;
}

// Int32 and Int64 both map to Integer; String breaks out of the switch and takes the String return
// after it.
reporting::FieldKind DatasetSource::fieldType(int field) const {
  switch (dataset_->field(field).type()) {
    case data::FieldType::Int32:
    case data::FieldType::Int64: return reporting::FieldKind::Integer;
    case data::FieldType::Float: return reporting::FieldKind::Float;
    case data::FieldType::Date: return reporting::FieldKind::Date;
    case data::FieldType::Boolean: return reporting::FieldKind::Boolean;
    case data::FieldType::String: break;
  }
  return reporting::FieldKind::String;
}

// Returns nullopt when the dataset is not a MemDataset, or when ViewOf gives no view for the
// field.
std::optional<reporting::StoredColumn> DatasetSource::storedColumn(int field) const {
  auto* mem = dynamic_cast<data::MemDataset*>(dataset_);
  if (!mem) return std::nullopt;
  const std::optional<data::MemDataset::ColumnView> view = mem->ViewOf(field);
  if (!view) return std::nullopt;
  const data::Column& c = *view->column;
  reporting::StoredColumn s;
  using Storage = reporting::StoredColumn::Storage;
  switch (c.type()) {
    case data::FieldType::Int32:
    case data::FieldType::Int64: s.storage = Storage::Integer; break;
    case data::FieldType::Float: s.storage = Storage::Float; break;
    case data::FieldType::Boolean: s.storage = Storage::Boolean; break;
    case data::FieldType::Date: s.storage = Storage::Date; break;
    case data::FieldType::String: s.storage = Storage::Text; break;
  }
  // Every array pointer is copied whatever the storage kind; the rows and the row count come from
  // the view, not from the column.
  s.nulls = c.nullData();
  s.ints = c.intData();
  s.floats = c.floatData();
  s.textIds = c.stringIdData();
  s.texts = &c.texts();
  s.rows = view->rows;
  s.rowCount = view->count;
  return s;
}

}  // namespace orv::reports
