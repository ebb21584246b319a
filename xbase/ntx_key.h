#pragma once
// Key bytes of NTX indexes: how a key expression's values are written into pages so that
// comparing the bytes (unsigned) orders them like the values. Internal to the table engine.
#include <string_view>
#include <vector>

#include "xbase/expr.h"
#include "xbase/field.h"

namespace xb::ntx {

// Type and size of an index key.
struct KeySpec {
  ValueType type = ValueType::String;
  int length = 0;
  int decimals = 0;  // numbers only
};

// Index of the field when `keyText` is a bare field name (an "ALIAS->" prefix is allowed),
// otherwise -1.
int BareFieldIndex(std::string_view keyText, const std::vector<FieldDef>& fields);

// The key of a bare field: its own length and decimals; a date is 8 bytes, a logical 1.
// Throws XBaseError for memo fields, which cannot be indexed.
KeySpec FieldKeySpec(const FieldDef& field);

// Writes `value` as `spec.length` key bytes, the way the builder stores it: text blank-padded
// or cut, numbers like STR(value, length, decimals) rounded half away from zero with leading
// zeros (saturated at the widest number the key holds), dates as DTOS (blanks for the empty
// date), logicals as T/F. Throws XBaseError when the value is not of the key's type.
void EncodeStored(const KeySpec& spec, const Value& value, char* out);

// EncodeStored, telling as well whether the key stands exactly for `value` (HasExactKey), from
// one formatting of it.
bool EncodeExact(const KeySpec& spec, const Value& value, char* out);

// The number part of EncodeStored; never allocates. A negative number is written as its
// magnitude with every digit character c replaced by 0x5C - c ("," for 0 ... "#" for 9; the
// point maps to itself) and no sign, so that it sorts before every positive key and the larger
// magnitude sorts first.
void EncodeNumber(double value, int length, int decimals, char* out);

// Throws XBaseError when `value` is not of the key's type.
void CheckKeyType(const KeySpec& spec, const Value& value);

// True when `value` has a key that stands exactly for it (numbers: no rounding, no saturation,
// finite; text: no longer than the key once trailing blanks are dropped).
bool HasExactKey(const KeySpec& spec, const Value& value);

}  // namespace xb::ntx
