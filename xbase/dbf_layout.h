#pragma once
// Byte layout of a DBF table's header shared by every reader and writer of it: the 32 fixed
// bytes, one 32-byte descriptor per field and the terminator. Builders and parsers side by
// side. All integers are little-endian. Internal to the table engine.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "xbase/date.h"
#include "xbase/field.h"

namespace xb::dbf {

// ---- The fixed part ----
constexpr int kFixedSize = 32;
constexpr int kVersionOffset = 0;        // byte: 0x03 plain, 0x83 with a DBT memo file
constexpr int kDateOffset = 1;           // bytes: years since 1900, month, day of the last update
constexpr int kDateSize = 3;
constexpr int kRecordCountOffset = 4;    // uint32, deleted records included
constexpr int kRecordCountSize = 4;
constexpr int kHeaderLengthOffset = 8;   // uint16: fixed part, descriptors and terminator
constexpr int kRecordLengthOffset = 10;  // uint16: the deletion flag byte included
constexpr int kLanguageOffset = 29;      // byte: code page (language driver)
constexpr uint8_t kVersionPlain = 0x03;
constexpr uint8_t kVersionMemo = 0x83;
// dBASE III and IV tables (with or without memo) share this layout: their version byte has
// 0x03 in these bits. Other families lay out their headers differently.
constexpr uint8_t kVersionFamilyMask = 0x07;
constexpr uint8_t kVersionFamily = 0x03;
// The date and the count are stamped together on append, in one write.
constexpr int kUpdateOffset = kDateOffset;
constexpr int kUpdateSize = kRecordCountOffset + kRecordCountSize - kDateOffset;

// ---- Field descriptors, from kFixedSize on ----
constexpr int kDescriptorSize = 32;
constexpr int kNameLength = 11;          // NUL-padded; 10 characters and a NUL
constexpr int kMaxNameChars = kNameLength - 1;
constexpr int kTypeOffset = 11;          // byte: C N F D L M
constexpr int kLengthOffset = 16;        // byte: width in the record
constexpr int kDecimalsOffset = 17;      // byte; Clipper keeps a C field's high width byte here
constexpr uint8_t kTerminator = 0x0D;    // ends the descriptors
constexpr int kMaxFields = 1024;         // more means a damaged header, not a real table

// Bytes of the header of a table with `fieldCount` fields.
constexpr int HeaderLengthFor(size_t fieldCount) {
  return kFixedSize + static_cast<int>(fieldCount) * kDescriptorSize + 1;
}
constexpr int kMinHeaderLength = HeaderLengthFor(1);

// The fixed part as stored.
struct Fixed {
  uint8_t version = kVersionPlain;
  int updateYear = 0;  // 1900 + the stored byte; month and day as stored, not checked
  int updateMonth = 0;
  int updateDay = 0;
  uint32_t recordCount = 0;
  int headerLength = 0;
  int recordLength = 0;
  uint8_t languageByte = 0;
};

// ---- Builders ----

// Stores `d` as the three last-update bytes at p. REQUIRES: 1900 <= d.Year() <= 2155, p
// holds kDateSize bytes.
void PutDate(uint8_t* p, Date d);
// Stores today's local date the same way.
void PutToday(uint8_t* p);
// Stores today's date and `count` into `header` (a whole header from offset 0).
// REQUIRES: header holds at least kFixedSize bytes.
void PutUpdate(uint8_t* header, uint32_t count);

// Bytes of a header for `fields` (stored names, types, lengths, decimals) holding `count`
// records of `recordLength` bytes: version byte (with memo when a field is M), last-update date
// (`date`, or today when nullopt), count, header and record lengths, language byte, descriptors
// and terminator. A C field wider than 255 keeps its high length byte in the decimals byte.
std::vector<uint8_t> BuildHeader(const std::vector<FieldDef>& fields, int recordLength, uint32_t count,
                                 uint8_t languageByte, const std::optional<Date>& date);

// ---- Parsers ----
// Each throws XBaseError naming `table` ("table X is corrupt: ...", "... is truncated: ...")
// when the bytes are not a header this engine can read; none reads outside its span.

// The fixed part from the start of a file of `fileSize` bytes; `bytes` holds its first bytes.
// Checks the version family, that one field fits the header length and that the file holds
// the whole header.
Fixed ParseFixed(std::span<const uint8_t> bytes, uint64_t fileSize, const std::string& table);

// The fields described by `header` (the first fixed.headerLength bytes of the file), with
// their offsets in the record. Checks names, types, widths, the terminator and that the
// fields fill fixed.recordLength.
std::vector<FieldDef> ParseFields(std::span<const uint8_t> header, const Fixed& fixed, const std::string& table);

// Both parts, from the bytes of a whole file.
struct Header {
  Fixed fixed;
  std::vector<FieldDef> fields;
};
Header ParseHeader(std::span<const uint8_t> file, const std::string& table);

}  // namespace xb::dbf
