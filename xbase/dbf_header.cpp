#include "xbase/dbf_header.h"

#include <cstring>
#include <ctime>

#include "xbase/byte_order.h"
#include "xbase/format.h"

namespace xb {

void PutHeaderDate(uint8_t* p, Date d) {
  int y, m, day;
  d.ToYmd(&y, &m, &day);
  p[0] = static_cast<uint8_t>(y - 1900);
  p[1] = static_cast<uint8_t>(m);
  p[2] = static_cast<uint8_t>(day);
}

void PutToday(uint8_t* p) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  p[0] = static_cast<uint8_t>(tm.tm_year);
  p[1] = static_cast<uint8_t>(tm.tm_mon + 1);
  p[2] = static_cast<uint8_t>(tm.tm_mday);
}

std::vector<uint8_t> BuildDbfHeader(const std::vector<FieldDef>& fields, int recordLength, uint32_t count,
                                    uint8_t languageByte, const std::optional<Date>& date) {
  const size_t headerLength = format::kDbfHeaderSize + fields.size() * format::kFieldDescriptorSize + 1;
  std::vector<uint8_t> h(headerLength, 0);
  bool memo = false;
  for (const FieldDef& f : fields) memo = memo || f.type == FieldType::Memo;
  h[format::kDbfVersionOffset] = memo ? format::kDbfVersionMemo : format::kDbfVersionPlain;
  if (date)
    PutHeaderDate(&h[format::kDbfDateOffset], *date);
  else
    PutToday(&h[format::kDbfDateOffset]);
  Put32(&h[format::kDbfRecordCountOffset], count);
  Put16(&h[format::kDbfHeaderLengthOffset], static_cast<uint16_t>(headerLength));
  Put16(&h[format::kDbfRecordLengthOffset], static_cast<uint16_t>(recordLength));
  h[format::kDbfLanguageOffset] = languageByte;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* p = &h[format::kDbfHeaderSize + i * format::kFieldDescriptorSize];
    const FieldDef& f = fields[i];
    std::memcpy(p, f.name.data(), f.name.size());
    p[format::kFieldTypeOffset] = static_cast<uint8_t>(f.type);
    if (f.type == FieldType::Character) {  // Clipper: the high byte of a long C field's length
      p[format::kFieldLengthOffset] = static_cast<uint8_t>(f.length & 0xFF);
      p[format::kFieldDecimalsOffset] = static_cast<uint8_t>(f.length >> 8);
    } else {
      p[format::kFieldLengthOffset] = static_cast<uint8_t>(f.length);
      p[format::kFieldDecimalsOffset] = static_cast<uint8_t>(f.decimals);
    }
  }
  h[headerLength - 1] = format::kDescriptorTerminator;
  return h;
}

}  // namespace xb
