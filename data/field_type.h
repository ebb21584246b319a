#pragma once
// The value types a dataset field can hold.
#include <QString>

namespace orv::data {

enum class FieldType { Int32, Int64, Float, String, Date, Boolean };

// "Int32", "String", ...: for error messages.
QString FieldTypeName(FieldType type);

}  // namespace orv::data
