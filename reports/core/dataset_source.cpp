#include "reports/core/dataset_source.h"

#include "data/field.h"

namespace orv::reports {

QStringList DatasetSource::fieldNames() const {
  QStringList names;
  names.reserve(dataset_->FieldCount());
  for (int i = 0; i < dataset_->FieldCount(); ++i) names << dataset_->field(i).name();
  return names;
}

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

}  // namespace orv::reports
