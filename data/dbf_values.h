#pragma once
// How DBF fields appear as dataset fields, and their values read from and written into
// record bytes. Text is read without trailing blanks; a logical field is true for T/t/Y/y.
#include <QString>
#include <QVariant>
#include <cstdint>

#include "data/field_type.h"
#include "xbase/field.h"
#include "xbase/record.h"

namespace xb {
class Table;
}

namespace orv::data {

// The type (and String size) a DBF field is shown as: C -> String(length), M -> String(0),
// N/F without decimals -> Int32 up to 9 digits else Int64, N/F with decimals -> Float,
// D -> Date, L -> Boolean.
FieldType DatasetTypeFor(const xb::FieldDef& f, int* size);
// Whether a declared field can stand for the DBF field; `why` says why not.
bool CanStandFor(FieldType type, int size, const xb::FieldDef& f, QString* why);

// The canonical value of field `f` in `record` (pointing at the deletion flag) as `type`.
// Blank numbers, dates and logicals read as null. Throws xb::XBaseError for malformed bytes
// and DatasetError when a number does not fit `type`.
QVariant ReadDbfValue(xb::Table& table, const uint8_t* record, const xb::FieldDef& f, FieldType type);
// Stores a canonical value (null = blank) into field `fileIndex` of `buffer`. The engine
// refuses a value that does not fit the field with xb::XBaseError; memo fields cannot be
// written (DatasetError).
void WriteDbfValue(xb::RecordBuffer& buffer, int fileIndex, FieldType type, const QVariant& value,
                   const xb::Codec& codec);

}  // namespace orv::data
