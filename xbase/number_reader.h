#pragma once
// The typed number reads of one N/F field for loops over many rows: the field's usual text
// (leading blanks, digits, the point in its place) is read a word at a time with its shape
// decided once, and any other text goes to GetNumber / GetInteger, so the values and the errors
// are always theirs.
#include <cstdint>

#include "xbase/field.h"
#include "xbase/plain_number.h"
#include "xbase/record.h"

namespace xb {

class NumberReader {
 public:
  NumberReader() = default;  // reads nothing; for a slot with no number field
  // `f` must outlive this reader. A field of another type reads through the getters, which
  // throw for it.
  explicit NumberReader(const FieldDef& f);

  // GetNumber(record, field).value_or(0). The usual text gives the same double: its digits as
  // an integer below 2^53 divided once by 10^decimals, as ParseNumeric computes it.
  double NumberOr0(const uint8_t* record) const {
    int64_t m;
    if (shape_.on && plain::ReadPlain(Text(record), shape_, &m)) return static_cast<double>(m) / scale_;
    return GetNumber(record, *field_).value_or(0);
  }
  // GetInteger(record, field).value_or(0).
  int64_t IntegerOr0(const uint8_t* record) const {
    int64_t m;
    if (shape_.on && shape_.dec == 0 && plain::ReadPlain(Text(record), shape_, &m)) return m;
    return GetInteger(record, *field_).value_or(0);
  }

 private:
  const char* Text(const uint8_t* record) const { return reinterpret_cast<const char*>(record) + field_->offset; }

  const FieldDef* field_ = nullptr;
  plain::PlainShape shape_;
  double scale_ = 1;
};

}  // namespace xb
