#include "data/field_type.h"

namespace orv::data {

QString FieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::Int32: return QStringLiteral("Int32");
    case FieldType::Int64: return QStringLiteral("Int64");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::String: return QStringLiteral("String");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Boolean: return QStringLiteral("Boolean");
  }
  return QStringLiteral("?");
}

}  // namespace orv::data
