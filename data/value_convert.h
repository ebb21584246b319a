#pragma once
// Conversions between QVariant values and the canonical value of a field type. Canonical
// values are: Int32 -> int, Int64 -> qlonglong, Float -> double, String -> QString,
// Date -> QDate, Boolean -> bool; a null value is an invalid QVariant.
#include <QString>
#include <QVariant>

#include "data/field_type.h"

namespace orv::data {

// `value` as the canonical value of `type`; a null value or empty text gives null. Strings
// are cut to `size` characters when size > 0. Throws DatasetError naming `fieldName` when the
// value cannot be converted (text that is not a number, an integer out of range, ...).
QVariant ToFieldValue(const QVariant& value, FieldType type, int size, const QString& fieldName);

// `text` cut to at most `size` UTF-16 units (never splitting a surrogate pair); size <= 0 keeps it.
QString CutToSize(const QString& text, int size);

// The text form of a canonical value (what Field::AsString returns): "" for null, decimal
// integers, floats with up to 15 significant digits, ISO dates, "True"/"False".
QString ValueText(const QVariant& value, FieldType type);

// True when two canonical values of `type` are equal (two nulls are equal).
bool SameValue(const QVariant& a, const QVariant& b, FieldType type);

}  // namespace orv::data
