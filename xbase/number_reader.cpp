#include "xbase/number_reader.h"

namespace xb {

NumberReader::NumberReader(const FieldDef& f) : field_(&f) {
  const bool number = f.type == FieldType::Numeric || f.type == FieldType::Float;
  // Longer fields can hold digits past 2^53, where the integer and ParseNumeric's double differ.
  if (number && f.decimals >= 0 && f.decimals < f.length && f.length <= plain::kMaxFixedFieldLength) {
    shape_ = plain::MakePlainShape(f.length, f.decimals);
    scale_ = static_cast<double>(shape_.scale);
  }
}

}  // namespace xb
