#include "xbase/dbf_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "bytes/little_endian.h"
#include "xbase/error.h"
#include "xbase/format.h"

namespace xb::dbf {

using orv::bytes::LoadU16;
using orv::bytes::LoadU32;
using orv::bytes::StoreU16;
using orv::bytes::StoreU32;

void PutDate(uint8_t* p, Date d) {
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

void PutUpdate(uint8_t* header, uint32_t count) {
  PutToday(header + kDateOffset);
  StoreU32(header + kRecordCountOffset, count);
}

std::vector<uint8_t> BuildHeader(const std::vector<FieldDef>& fields, int recordLength, uint32_t count,
                                 uint8_t languageByte, const std::optional<Date>& date) {
  const size_t headerLength = static_cast<size_t>(HeaderLengthFor(fields.size()));
  std::vector<uint8_t> h(headerLength, 0);
  bool memo = false;
  for (const FieldDef& f : fields) memo = memo || f.type == FieldType::Memo;
  h[kVersionOffset] = memo ? kVersionMemo : kVersionPlain;
  if (date)
    PutDate(&h[kDateOffset], *date);
  else
    PutToday(&h[kDateOffset]);
  StoreU32(&h[kRecordCountOffset], count);
  StoreU16(&h[kHeaderLengthOffset], static_cast<uint16_t>(headerLength));
  StoreU16(&h[kRecordLengthOffset], static_cast<uint16_t>(recordLength));
  h[kLanguageOffset] = languageByte;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* p = &h[kFixedSize + i * kDescriptorSize];
    const FieldDef& f = fields[i];
    std::memcpy(p, f.name.data(), std::min<size_t>(f.name.size(), kMaxNameChars));
    p[kTypeOffset] = static_cast<uint8_t>(f.type);
    if (f.type == FieldType::Character) {
      p[kLengthOffset] = static_cast<uint8_t>(f.length & 0xFF);
      p[kDecimalsOffset] = static_cast<uint8_t>(f.length >> 8);
    } else {
      p[kLengthOffset] = static_cast<uint8_t>(f.length);
      p[kDecimalsOffset] = static_cast<uint8_t>(f.decimals);
    }
  }
  h[headerLength - 1] = kTerminator;
  return h;
}

namespace {

std::string Hex(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

// One descriptor at d, checked; `number` counts from 1 for messages.
FieldDef ParseDescriptor(const uint8_t* d, size_t number, const std::string& table) {
  const std::string where = "table " + table + " is corrupt: field " + std::to_string(number);
  FieldDef f;
  size_t n = 0;
  while (n < static_cast<size_t>(kNameLength) && d[n] != 0) ++n;
  f.name.assign(reinterpret_cast<const char*>(d), n);
  while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
  if (f.name.empty()) throw XBaseError(where + " has an empty name");
  for (unsigned char c : f.name)
    if (c < 0x20 || c == 0x7F) throw XBaseError(where + " has a name with control characters");
  const uint8_t type = d[kTypeOffset];
  const int len = d[kLengthOffset];
  const int dec = d[kDecimalsOffset];
  const std::string named = "table " + table + " is corrupt: field " + f.name;
  switch (type) {
    case 'C':
      f.type = FieldType::Character;
      f.length = len + 256 * dec;  // Clipper keeps the high byte of long C fields in "decimals"
      break;
    case 'N':
    case 'F':
      f.type = static_cast<FieldType>(type);
      f.length = len;
      f.decimals = dec;
      if (dec >= len && len > 0)
        throw XBaseError(named + " has " + std::to_string(dec) + " decimals in width " + std::to_string(len));
      break;
    case 'D':
      f.type = FieldType::Date;
      f.length = len;
      if (len != 8) throw XBaseError(named + " is a date of width " + std::to_string(len) + ", not 8");
      break;
    case 'L':
      f.type = FieldType::Logical;
      f.length = len;
      if (len != 1) throw XBaseError(named + " is a logical of width " + std::to_string(len) + ", not 1");
      break;
    case 'M':
      f.type = FieldType::Memo;
      f.length = len;
      if (len != format::kMemoFieldLength)
        throw XBaseError(named + " is a memo of width " + std::to_string(len) + ", not " +
                         std::to_string(format::kMemoFieldLength));
      break;
    default:
      throw XBaseError(named + " has unknown type " +
                       (type >= 0x20 && type < 0x7F ? "'" + std::string(1, static_cast<char>(type)) + "'"
                                                    : Hex(type)));
  }
  if (f.length < 1) throw XBaseError(named + " has width 0");
  return f;
}

}  // namespace

Fixed ParseFixed(std::span<const uint8_t> bytes, uint64_t fileSize, const std::string& table) {
  if (bytes.size() < static_cast<size_t>(kFixedSize) || fileSize < static_cast<uint64_t>(kFixedSize))
    throw XBaseError("table " + table + " is truncated: " + std::to_string(std::min<uint64_t>(bytes.size(), fileSize)) +
                     " bytes cannot hold a table header");
  const uint8_t* h = bytes.data();
  Fixed f;
  f.version = h[kVersionOffset];
  if ((f.version & kVersionFamilyMask) != kVersionFamily)
    throw XBaseError("table " + table + " has an unsupported version byte " + Hex(f.version));
  f.updateYear = 1900 + h[kDateOffset];
  f.updateMonth = h[kDateOffset + 1];
  f.updateDay = h[kDateOffset + 2];
  f.recordCount = LoadU32(h + kRecordCountOffset);
  f.headerLength = LoadU16(h + kHeaderLengthOffset);
  f.recordLength = LoadU16(h + kRecordLengthOffset);
  f.languageByte = h[kLanguageOffset];
  if (f.headerLength < kMinHeaderLength)
    throw XBaseError("table " + table + " is corrupt: header length " + std::to_string(f.headerLength) +
                     " is too small for one field");
  if (fileSize < static_cast<uint64_t>(f.headerLength))
    throw XBaseError("table " + table + " is truncated: header length " + std::to_string(f.headerLength) +
                     " but the file has " + std::to_string(fileSize) + " bytes");
  return f;
}

std::vector<FieldDef> ParseFields(std::span<const uint8_t> header, const Fixed& fixed, const std::string& table) {
  const int headerLength = fixed.headerLength;
  if (header.size() < static_cast<size_t>(headerLength))
    throw XBaseError("table " + table + " is truncated inside its header");
  std::vector<FieldDef> fields;
  int pos = kFixedSize;
  int offset = 1;  // byte 0 of a record is the deletion flag
  for (;;) {
    if (pos < headerLength && header[static_cast<size_t>(pos)] == kTerminator) break;
    if (pos + kDescriptorSize >= headerLength)
      throw XBaseError("table " + table + " is corrupt: the field descriptors do not end within the header length " +
                       std::to_string(headerLength));
    if (fields.size() >= static_cast<size_t>(kMaxFields))
      throw XBaseError("table " + table + " is corrupt: more than " + std::to_string(kMaxFields) + " fields");
    FieldDef f = ParseDescriptor(header.data() + pos, fields.size() + 1, table);
    f.offset = offset;
    offset += f.length;
    fields.push_back(std::move(f));
    pos += kDescriptorSize;
  }
  if (fields.empty()) throw XBaseError("table " + table + " is corrupt: it has no fields");
  if (offset != fixed.recordLength)
    throw XBaseError("table " + table + " is corrupt: record length " + std::to_string(fixed.recordLength) +
                     " but the fields need " + std::to_string(offset) + " bytes with the deletion flag");
  return fields;
}

Header ParseHeader(std::span<const uint8_t> file, const std::string& table) {
  Header h;
  h.fixed = ParseFixed(file, file.size(), table);
  h.fields = ParseFields(file, h.fixed, table);
  return h;
}

}  // namespace xb::dbf
