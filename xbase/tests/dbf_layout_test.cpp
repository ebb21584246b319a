#include "xbase/dbf_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "bytes/little_endian.h"
#include "xbase/dbt_layout.h"
#include "xbase/error.h"

namespace {

using xb::Date;
using xb::FieldDef;
using xb::FieldType;
namespace dbf = xb::dbf;

FieldDef Field(const char* name, FieldType type, int length, int decimals = 0) {
  FieldDef f;
  f.name = name;
  f.type = type;
  f.length = length;
  f.decimals = decimals;
  return f;
}

// Today's local date as the header stores it (years since 1900, month, day).
void TodayYmd(int* y, int* m, int* d) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  *y = 1900 + tm.tm_year;
  *m = tm.tm_mon + 1;
  *d = tm.tm_mday;
}

int RecordLength(const std::vector<FieldDef>& fields) {
  int n = 1;
  for (const FieldDef& f : fields) n += f.length;
  return n;
}

// Layouts that stress each field of the header: memo or not, a Clipper long C field, the
// widest date the header can hold, counts at both ends, other language bytes.
TEST(DbfLayout, BuiltHeadersParseBackToWhatWasBuilt) {
  const struct Case {
    const char* what;
    std::vector<FieldDef> fields;
    uint32_t count;
    uint8_t languageByte;
    Date date;
    uint8_t version;
  } cases[] = {
      {"one character field", {Field("NAME", FieldType::Character, 20)}, 0, 0x03,
       Date::FromYmd(2024, 1, 31), dbf::kVersionPlain},
      {"every type with a memo",
       {Field("ID", FieldType::Numeric, 8), Field("PRICE", FieldType::Numeric, 12, 2),
        Field("RATE", FieldType::Float, 10, 4), Field("SOLD", FieldType::Date, 8),
        Field("PAID", FieldType::Logical, 1), Field("NOTE", FieldType::Memo, 10)},
       12345, 0x7E, Date::FromYmd(1999, 12, 31), dbf::kVersionMemo},
      {"long C field keeps its high byte", {Field("TEXT", FieldType::Character, 300)}, 1, 0x03,
       Date::FromYmd(2017, 3, 15), dbf::kVersionPlain},
      {"widest C field", {Field("BLOB", FieldType::Character, 65534)}, 7, 0x03, Date::FromYmd(2000, 2, 29),
       dbf::kVersionPlain},
      {"ten-letter name, largest count and last year",
       {Field("ABCDEFGHIJ", FieldType::Character, 1)}, UINT32_MAX, 0x00, Date::FromYmd(2155, 6, 1),
       dbf::kVersionPlain},
      {"first year", {Field("X", FieldType::Logical, 1)}, 2, 0xC8, Date::FromYmd(1900, 1, 1),
       dbf::kVersionPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int recordLength = RecordLength(c.fields);
    const std::vector<uint8_t> bytes = dbf::BuildHeader(c.fields, recordLength, c.count, c.languageByte, c.date);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(dbf::HeaderLengthFor(c.fields.size())));
    EXPECT_EQ(bytes.back(), dbf::kTerminator);

    const dbf::Header h = dbf::ParseHeader(bytes, "T.DBF");
    EXPECT_EQ(h.fixed.version, c.version);
    int y, m, d;
    c.date.ToYmd(&y, &m, &d);
    EXPECT_EQ(h.fixed.updateYear, y);
    EXPECT_EQ(h.fixed.updateMonth, m);
    EXPECT_EQ(h.fixed.updateDay, d);
    EXPECT_EQ(h.fixed.recordCount, c.count);
    EXPECT_EQ(h.fixed.headerLength, static_cast<int>(bytes.size()));
    EXPECT_EQ(h.fixed.recordLength, recordLength);
    EXPECT_EQ(h.fixed.languageByte, c.languageByte);
    ASSERT_EQ(h.fields.size(), c.fields.size());
    int offset = 1;
    for (size_t i = 0; i < c.fields.size(); ++i) {
      SCOPED_TRACE(c.fields[i].name);
      EXPECT_EQ(h.fields[i].name, c.fields[i].name);
      EXPECT_EQ(h.fields[i].type, c.fields[i].type);
      EXPECT_EQ(h.fields[i].length, c.fields[i].length);
      EXPECT_EQ(h.fields[i].decimals, c.fields[i].decimals);
      EXPECT_EQ(h.fields[i].offset, offset);
      offset += c.fields[i].length;
    }
  }
}

// Without a date the header carries today's, as every writer stamps it.
TEST(DbfLayout, HeaderWithoutDateCarriesToday) {
  const std::vector<FieldDef> fields = {Field("A", FieldType::Character, 1)};
  const dbf::Header h = dbf::ParseHeader(dbf::BuildHeader(fields, 2, 0, 0x03, std::nullopt), "T.DBF");
  int y, m, d;
  TodayYmd(&y, &m, &d);
  EXPECT_EQ(h.fixed.updateYear, y);
  EXPECT_EQ(h.fixed.updateMonth, m);
  EXPECT_EQ(h.fixed.updateDay, d);
}

TEST(DbfLayout, PutUpdateStampsCountAndDateOnly) {
  const std::vector<FieldDef> fields = {Field("A", FieldType::Character, 4)};
  std::vector<uint8_t> bytes = dbf::BuildHeader(fields, 5, 3, 0x03, Date::FromYmd(2001, 2, 3));
  const std::vector<uint8_t> before = bytes;
  dbf::PutUpdate(bytes.data(), 0xA0B0C0D0u);
  const dbf::Header h = dbf::ParseHeader(bytes, "T.DBF");
  EXPECT_EQ(h.fixed.recordCount, 0xA0B0C0D0u);
  int y, m, d;
  TodayYmd(&y, &m, &d);
  EXPECT_EQ(h.fixed.updateYear, y);
  for (size_t i = 0; i < bytes.size(); ++i)
    if (i < static_cast<size_t>(dbf::kUpdateOffset) || i >= static_cast<size_t>(dbf::kUpdateOffset + dbf::kUpdateSize))
      EXPECT_EQ(bytes[i], before[i]) << "byte " << i << " outside the update stamp changed";
}

std::vector<uint8_t> GoodHeader() {
  const std::vector<FieldDef> fields = {Field("NAME", FieldType::Character, 10),
                                        Field("QTY", FieldType::Numeric, 6, 2),
                                        Field("MEMO", FieldType::Memo, 10)};
  return dbf::BuildHeader(fields, RecordLength(fields), 2, 0x03, Date::FromYmd(2020, 5, 6));
}

std::string ParseError(const std::vector<uint8_t>& bytes) {
  try {
    dbf::ParseHeader(bytes, "BAD.DBF");
  } catch (const xb::XBaseError& e) {
    return e.what();
  }
  return "";
}

// Every damage names the table and says what is wrong; none reads past the bytes it was
// given (the sanitizers watch that).
TEST(DbfLayout, DamagedHeadersAreRefusedWithTheReason) {
  const std::vector<uint8_t> good = GoodHeader();
  const size_t length = good.size();
  const int recordLength = 1 + 10 + 6 + 10;
  auto descriptor = [](int field, int at) { return static_cast<size_t>(dbf::kFixedSize + field * dbf::kDescriptorSize + at); };
  auto put16 = [](std::vector<uint8_t>& b, int at, unsigned v) {
    orv::bytes::StoreU16(b.data() + at, static_cast<uint16_t>(v));
  };
  const struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "0 bytes cannot hold a table header"},
      {"cut in the fixed part", [](auto& b) { b.resize(dbf::kFixedSize - 1); }, "31 bytes cannot hold"},
      {"cut in the descriptors", [](auto& b) { b.resize(dbf::kFixedSize + 40); }, "is truncated: header length"},
      {"unknown version", [](auto& b) { b[dbf::kVersionOffset] = 0x30; }, "unsupported version byte 0x30"},
      {"header length below one field", [&](auto& b) { put16(b, dbf::kHeaderLengthOffset, dbf::kMinHeaderLength - 1); },
       "is too small for one field"},
      {"header length past the bytes", [&](auto& b) { put16(b, dbf::kHeaderLengthOffset, 60000); },
       "header length 60000 but the file has"},
      {"header length cuts a descriptor", [&](auto& b) { put16(b, dbf::kHeaderLengthOffset, length - 1); },
       "do not end within the header length"},
      {"no terminator", [&](auto& b) { b[length - 1] = 'X'; }, "do not end within the header length"},
      {"record length short", [&](auto& b) { put16(b, dbf::kRecordLengthOffset, recordLength - 1); },
       "the fields need 27 bytes"},
      {"record length long", [&](auto& b) { put16(b, dbf::kRecordLengthOffset, recordLength + 1); },
       "record length 28"},
      {"terminator first", [](auto& b) { b[dbf::kFixedSize] = dbf::kTerminator; }, "it has no fields"},
      {"unknown type", [&](auto& b) { b[descriptor(0, dbf::kTypeOffset)] = 'Q'; }, "unknown type 'Q'"},
      {"unprintable type", [&](auto& b) { b[descriptor(0, dbf::kTypeOffset)] = 0x01; }, "unknown type 0x01"},
      {"empty name", [&](auto& b) { std::fill_n(b.begin() + descriptor(0, 0), dbf::kNameLength, 0); },
       "field 1 has an empty name"},
      {"control character in a name", [&](auto& b) { b[descriptor(1, 1)] = 0x07; }, "name with control characters"},
      {"decimals as wide as the field", [&](auto& b) { b[descriptor(1, dbf::kDecimalsOffset)] = 6; },
       "has 6 decimals in width 6"},
      {"memo of width 4", [&](auto& b) { b[descriptor(2, dbf::kLengthOffset)] = 4; }, "memo of width 4, not 10"},
      {"field of width 0", [&](auto& b) { b[descriptor(0, dbf::kLengthOffset)] = 0; }, "has width 0"},
      {"date of width 6",
       [&](auto& b) {
         b[descriptor(0, dbf::kTypeOffset)] = 'D';
         b[descriptor(0, dbf::kLengthOffset)] = 6;
       },
       "date of width 6, not 8"},
  };
  ASSERT_EQ(ParseError(good), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    const std::string error = ParseError(bytes);
    EXPECT_NE(error.find("BAD.DBF"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// A header cut anywhere is refused, never read past its end.
TEST(DbfLayout, EveryTruncationIsRefused) {
  const std::vector<uint8_t> good = GoodHeader();
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(ParseError(cut).find("is truncated"), std::string::npos) << "cut at " << n;
  }
}

// More descriptors than any real table has mean a damaged header, however long it claims to be.
TEST(DbfLayout, TooManyDescriptorsAreRefused) {
  std::vector<FieldDef> fields(dbf::kMaxFields + 1, Field("F", FieldType::Logical, 1));
  const std::vector<uint8_t> bytes = dbf::BuildHeader(fields, RecordLength(fields), 0, 0x03, std::nullopt);
  EXPECT_NE(ParseError(bytes).find("more than 1024 fields"), std::string::npos);
}

TEST(DbtLayout, EmptyFileAndBlockPrefixes) {
  const std::vector<uint8_t> empty = xb::dbt::BuildEmptyFile();
  ASSERT_EQ(empty.size(), static_cast<size_t>(xb::dbt::kBlockSize));
  EXPECT_EQ(orv::bytes::LoadU32(empty.data() + xb::dbt::kNextFreeOffset), 1u);

  const struct {
    std::vector<uint8_t> bytes;
    std::optional<uint32_t> length;  // nullopt: a dBASE III block
    bool error;
  } cases[] = {
      {{0xFF, 0xFF, 0x08, 0x00, 0x0D, 0x00, 0x00, 0x00}, 5, false},
      {{0xFF, 0xFF, 0x08, 0x00, 0x08, 0x00, 0x00, 0x00}, 0, false},
      {{0xFF, 0xFF, 0x08, 0x00, 0x07, 0x00, 0x00, 0x00}, std::nullopt, true},
      {{'T', 'e', 'x', 't', ' ', 'h', 'e', 'r'}, std::nullopt, false},
      {{0xFF, 0xFF, 0x08, 0x01, 0x0D, 0x00, 0x00, 0x00}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    if (c.error) {
      EXPECT_THROW(xb::dbt::ParsePrefix(c.bytes.data(), "block"), xb::XBaseError);
      continue;
    }
    EXPECT_EQ(xb::dbt::ParsePrefix(c.bytes.data(), "block"), c.length);
  }
}

}  // namespace
