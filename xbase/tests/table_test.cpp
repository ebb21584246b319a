/*
 * Tests the xBase table layer against real files in a fresh temporary folder per test: creating
 * DBF and DBT files, writing and reading every field type, code-page conversion, memo blocks,
 * damaged headers, and locking between handles and processes. A typical test builds a table with
 * Table::Create, writes rows through a Shared handle from Table::Open, then reopens it ReadOnly or
 * inspects the raw bytes with ReadBytes to check the on-disk layout. Fields are addressed by
 * index, and a record buffer starts with the deletion-flag byte, so raw offsets into r.data()
 * begin one past it. Locking tests keep several handles to one path open at once, and two tests
 * fork child processes so that another process holds the file or takes a blocking open.
 */
#include "xbase/table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "testsupport/temp_folder.h"
#include "xbase/error.h"
#include "xbase/dbf_layout.h"
#include "xbase/format.h"
#include "xbase/lock.h"
#include "xbase/names.h"
#include "xbase/ntx.h"

namespace {

namespace fs = std::filesystem;
using xb::Date;
using xb::FieldType;
using xb::OpenMode;
using xb::Table;

// Returns the whole file as bytes, in binary mode so nothing is translated; a file that cannot be
// opened yields an empty string because the stream iterator starts at end.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's contents entirely, creating it if absent; tests use it to plant damaged or
// hand-built copies of tables and memo files.
void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Fixture giving each test its own temporary folder; the helpers below create their tables inside
// it.
class TableTest : public ::testing::Test {
 protected:
  // A table of every field type: NAME C10, NOTE C300 (Clipper long field), QTY N8.2,
  // CNT N5, RATE F10.3, DAY D, OK L, MEMO M.
  fs::path CreateAllTypes(const std::string& file = "ALL.DBF", const xb::Options& options = {}) {
    // options are passed straight to Create, so a caller can choose the code page or other
    // creation settings for the table.
    fs::path p = dir_ / file;
    Table::Create(p,
                  {{"name", FieldType::Character, 10},
                   {"Note", FieldType::Character, 300},
                   {"QTY", FieldType::Numeric, 8, 2},
                   {"CNT", FieldType::Numeric, 5, 0},
                   {"RATE", FieldType::Float, 10, 3},
                   {"DAY", FieldType::Date, 8},
                   {"OK", FieldType::Logical, 1},
                   {"MEMO", FieldType::Memo, 10}},
                  options);
    return p;
  }

  // A small table NAME C10, N N6 with `rows` rows "R1".."Rn", N = i; the rows in `deleted` marked.
  fs::path CreateRows(int rows, std::vector<int> deleted = {}, const std::string& file = "ROWS.DBF") {
    // Rows are appended one at a time through a Shared handle that closes when the function
    // returns, so callers open the table afresh. Example: CreateRows(5, {2}) gives R1..R5 with N
    // 1..5 and only row 2 flagged deleted.
    fs::path p = dir_ / file;
    Table::Create(p, {{"NAME", FieldType::Character, 10}, {"N", FieldType::Numeric, 6}});
    auto t = Table::Open(p, OpenMode::Shared);
    for (int i = 1; i <= rows; ++i) {
      auto r = t->NewRecord();
      r.SetText(0, "R" + std::to_string(i), t->codec());
      r.SetInteger(1, i);
      // The flag is set before Append, so deleted rows are written already marked rather than
      // marked in a second step.
      r.SetDeleted(std::find(deleted.begin(), deleted.end(), i) != deleted.end());
      t->Append(r);
    }
    return p;
  }

  // folder_ is declared before dir_ and so is constructed first; dir_ reads its path during
  // initialisation, and swapping the two declarations would read a folder not yet constructed.
  orv::testsupport::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

TEST_F(TableTest, RoundTripsEveryFieldType) {
  fs::path p = CreateAllTypes();
  const std::string longText(300, 'x');
  {
    // The writing handle lives only in this block, so it is closed before the raw bytes are read
    // and the table is reopened.
    auto t = Table::Open(p, OpenMode::Shared);
    auto r = t->NewRecord();
    r.SetText(0, "Alpha", t->codec());
    r.SetText(1, longText, t->codec());
    r.SetNumber(2, -12.5);
    r.SetInteger(3, -4321);
    r.SetNumber(4, 3.14159);
    r.SetDate(5, Date::FromYmd(2017, 3, 15));
    r.SetLogical(6, true);
    // Append returns the new record number, counting from 1.
    EXPECT_EQ(t->Append(r), 1u);
    auto blank = t->NewRecord();  // every field left blank
    EXPECT_EQ(t->Append(blank), 2u);
  }
  // Header and descriptor bytes as other programs expect them.
  std::string bytes = ReadBytes(p);
  ASSERT_GE(bytes.size(), 32u);
  // The version byte is the memo variant because the table has an M field.
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), xb::dbf::kVersionMemo);
  // Default options give language byte 0x03, the same byte the code-page test expects for a
  // WINDOWS-1252 table.
  EXPECT_EQ(static_cast<uint8_t>(bytes[xb::dbf::kLanguageOffset]), 0x03);
  // Descriptors follow the 32-byte header at 32 bytes each, so NOTE, the second field, starts at
  // offset 64.
  const size_t noteDesc = 32 + 32;
  EXPECT_EQ(std::string(bytes.data() + noteDesc, 4), "NOTE");  // stored upper case
  // A width of 300 does not fit one byte: the low byte 44 sits at offset 16 and the high byte 1
  // takes the decimals slot at 17.
  EXPECT_EQ(static_cast<uint8_t>(bytes[noteDesc + 16]), 300 % 256);
  EXPECT_EQ(static_cast<uint8_t>(bytes[noteDesc + 17]), 300 / 256);
  // The file ends with the format's end-of-file mark right after the last record.
  EXPECT_EQ(static_cast<uint8_t>(bytes.back()), xb::format::kEndOfFile);
  EXPECT_TRUE(fs::exists(dir_ / "ALL.DBT"));

  auto t = Table::Open(p, OpenMode::ReadOnly);
  ASSERT_EQ(t->RecordCount(), 2u);
  // Deletion flag plus all eight widths: 1+10+300+8+5+10+8+1+10 = 353.
  EXPECT_EQ(t->recordLength(), 1 + 10 + 300 + 8 + 5 + 10 + 8 + 1 + 10);
  // 32-byte header, eight 32-byte descriptors and one terminator byte: 289.
  EXPECT_EQ(t->headerLength(), 32 + 8 * 32 + 1);
  const auto& f = t->fields();
  // Field lookup ignores case: the field created as Note is found as note.
  EXPECT_EQ(t->FieldIndex("note"), 1);
  EXPECT_EQ(f[1].length, 300);
  EXPECT_EQ(f[2].decimals, 2);
  const uint8_t* rec = t->ReadRecord(1);
  // GetText keeps the blank padding out to the field width; GetTrimmedText drops it.
  EXPECT_EQ(xb::GetText(rec, f[0], t->codec()), "Alpha     ");
  EXPECT_EQ(xb::GetTrimmedText(rec, f[0], t->codec()), "Alpha");
  EXPECT_EQ(xb::GetTrimmedText(rec, f[1], t->codec()), longText);
  // N8.2 stores -12.5 right-aligned with two decimals, padded to eight characters.
  EXPECT_EQ(xb::FieldBytes(rec, f[2]), "  -12.50");
  EXPECT_EQ(*xb::GetNumber(rec, f[2]), -12.5);
  EXPECT_EQ(*xb::GetInteger(rec, f[2]), -12);  // truncated toward zero
  EXPECT_EQ(*xb::GetInteger(rec, f[3]), -4321);
  // F10.3 rounds 3.14159 to three decimals, so the value read back is 3.142, not the one written;
  // EXPECT_DOUBLE_EQ allows for the parse.
  EXPECT_EQ(xb::FieldBytes(rec, f[4]), "     3.142");
  EXPECT_DOUBLE_EQ(*xb::GetNumber(rec, f[4]), 3.142);
  EXPECT_EQ(xb::GetDate(rec, f[5])->ToDtos(), "20170315");
  EXPECT_TRUE(xb::GetLogical(rec, f[6]));
  // The memo field was never set, so reading it gives an empty string.
  EXPECT_EQ(t->ReadMemo(rec, f[7]), "");

  rec = t->ReadRecord(2);
  // A blank record reads as absent numbers, integers and dates rather than zero, as false for the
  // logical and as empty text.
  EXPECT_FALSE(xb::GetNumber(rec, f[2]).has_value());
  EXPECT_FALSE(xb::GetInteger(rec, f[3]).has_value());
  EXPECT_FALSE(xb::GetDate(rec, f[5]).has_value());
  EXPECT_FALSE(xb::GetLogical(rec, f[6]));
  EXPECT_EQ(xb::GetTrimmedText(rec, f[1], t->codec()), "");
}

TEST_F(TableTest, NumbersAreRoundedHalfAwayFromZeroAndRightAligned) {
  fs::path p = dir_ / "NUM.DBF";
  Table::Create(p, {{"A", FieldType::Numeric, 10, 2}, {"B", FieldType::Numeric, 6, 0}});
  auto t = Table::Open(p, OpenMode::Shared);
  struct Case {
    int field;
    double value;
    const char* stored;
  };
  // Each case names the field, the value written and the exact text expected; N10.2 cases come
  // first, then N6. 1.005 has no exact binary form and lies just below 1.005, yet must store as
  // 1.01; -0.001 rounds to zero and loses its sign; 999999.995 rounds up to ten characters,
  // exactly the width; 1e-300 becomes 0.
  const Case cases[] = {
      {0, 1.005, "      1.01"},  {0, -1.005, "     -1.01"},     {0, 0.125, "      0.13"},
      {0, -0.001, "      0.00"}, {0, 999999.995, "1000000.00"}, {0, 0, "      0.00"},
      {1, 2.5, "     3"},        {1, -2.5, "    -3"},           {1, 999999.4, "999999"},
      {1, 1e-300, "     0"},
  };
  for (const Case& c : cases) {
    auto r = t->NewRecord();
    r.SetNumber(c.field, c.value);
    // Streaming c.value labels a failing case with the input that produced it.
    EXPECT_EQ(xb::FieldBytes(r.data(), t->fields()[c.field]), c.stored) << c.value;
  }
  auto r = t->NewRecord();
  // SetInteger on a field with decimals still writes the decimal places, giving -42.00.
  r.SetInteger(0, -42);
  EXPECT_EQ(xb::FieldBytes(r.data(), t->fields()[0]), "    -42.00");
  r.SetInteger(1, -99999);
  // -99999 takes all six characters of N6 including the sign, the widest negative value that fits.
  EXPECT_EQ(*xb::GetInteger(r.data(), t->fields()[1]), -99999);
}

TEST_F(TableTest, ValuesThatDoNotFitAreRefusedAndLeaveTheRecordUnchanged) {
  fs::path p = dir_ / "FIT.DBF";
  Table::Create(p, {{"LEVEL", FieldType::Numeric, 2},
                    {"PRICE", FieldType::Numeric, 6, 2},
                    {"NAME", FieldType::Character, 5},
                    {"DAY", FieldType::Date, 8},
                    {"OK", FieldType::Logical, 1}});
  auto t = Table::Open(p, OpenMode::Shared);
  // set performs one bad write; message is a piece of text the error must contain.
  struct Case {
    const char* what;
    std::function<void(xb::RecordBuffer&)> set;
    const char* message;  // a part of what()
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Every case must throw XBaseError and leave the buffer byte for byte as before. PRICE N6,2
  // holds at most 999.99, so 1000 needs seven characters and 999.995 rounds to 1000.00; LEVEL N2
  // cannot take -10 because the sign needs a third character. Wrong setter for the type, NaN,
  // infinity and an out-of-range index are refused too.
  const std::vector<Case> cases = {
      {"wide integer", [](auto& r) { r.SetNumber(0, 123456789); },
       "value 123456789 does not fit field LEVEL (N 2)"},
      {"negative integer", [](auto& r) { r.SetInteger(0, -10); }, "value -10 does not fit field LEVEL (N 2)"},
      {"decimals push it over", [](auto& r) { r.SetNumber(1, 1000); }, "does not fit field PRICE (N 6,2)"},
      {"rounding pushes it over", [](auto& r) { r.SetNumber(1, 999.995); }, "does not fit field PRICE"},
      {"int with decimals", [](auto& r) { r.SetInteger(1, -1000); }, "does not fit field PRICE"},
      {"nan", [nan](auto& r) { r.SetNumber(1, nan); }, "PRICE"},
      {"infinity", [inf](auto& r) { r.SetNumber(0, -inf); }, "LEVEL"},
      {"long text", [&t](auto& r) { r.SetText(2, "abcdef", t->codec()); }, "NAME"},
      {"text long once encoded",
       [&t](auto& r) {
         // Multibyte UTF-8 input whose encoding in the code page exceeds NAME's five bytes must be
         // refused, not cut short.
         r.SetText(2, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", t->codec());
       },
       "NAME"},
      {"text outside the code page", [&t](auto& r) { r.SetText(2, "\xD8\xB3", t->codec()); }, "WINDOWS-1252"},
      {"text into a number", [&t](auto& r) { r.SetText(0, "12", t->codec()); }, "LEVEL"},
      {"number into text", [](auto& r) { r.SetNumber(2, 1); }, "NAME"},
      {"date into logical", [](auto& r) { r.SetDate(4, Date::FromYmd(2020, 1, 1)); }, "OK"},
      {"date past 9999", [](auto& r) { r.SetDate(3, Date::FromYmd(10000, 1, 1)); }, "DAY"},
      {"no such field", [](auto& r) { r.SetLogical(9, true); }, "9"},
  };
  // A known baseline is written first so every refused write can be compared with it.
  auto r = t->NewRecord();
  r.SetInteger(0, 7);
  r.SetNumber(1, 12.5);
  r.SetText(2, "abc", t->codec());
  r.SetDate(3, Date::FromYmd(2017, 3, 15));
  r.SetLogical(4, false);
  // Snapshot of the whole buffer, deletion flag included.
  const std::string before(reinterpret_cast<const char*>(r.data()), static_cast<size_t>(r.size()));
  // The leading blank is the deletion flag, then LEVEL " 7", PRICE " 12.50", NAME padded to five,
  // the date as YYYYMMDD and F for false.
  EXPECT_EQ(before, "  7 12.50abc  20170315F");
  for (const Case& c : cases) {
    // Reaching ADD_FAILURE means the bad value was accepted; the catch checks that the message
    // names what was wrong.
    try {
      c.set(r);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const xb::XBaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    // Checked whether or not the write threw, so a refused write that had already changed some
    // bytes is caught as well.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()), static_cast<size_t>(r.size())), before)
        << c.what;
  }
  // Exactly as wide as the field is fine.
  r.SetNumber(1, -99.99);
  r.SetText(2, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", t->codec());  // five é, five bytes in 1252
  // -99.99 is six characters, exactly PRICE's width, and the text converts to five single bytes,
  // exactly NAME's width, so both are accepted.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()), static_cast<size_t>(r.size())),
            "  7-99.99\xE9\xE9\xE9\xE9\xE9"
            "20170315F");
}

TEST_F(TableTest, MalformedStoredValuesThrowNamingTheField) {
  fs::path p = dir_ / "BAD.DBF";
  Table::Create(p, {{"QTY", FieldType::Numeric, 6, 2}, {"DAY", FieldType::Date, 8}});
  auto t = Table::Open(p, OpenMode::Shared);
  auto r = t->NewRecord();
  // Raw bytes bypass the setters' checks: offset 1 skips the deletion flag, QTY spans bytes 1..6
  // and DAY starts at 7. " 1x.00" is not a number and 20170230 names a day that does not exist.
  std::memcpy(r.mutable_data() + 1, " 1x.00", 6);
  std::memcpy(r.mutable_data() + 7, "20170230", 8);
  // Append stores the malformed bytes as they are; the errors only come when the values are read.
  t->Append(r);
  const uint8_t* rec = t->ReadRecord(1);
  try {
    xb::GetNumber(rec, t->fields()[0]);
    ADD_FAILURE() << "no error";
  } catch (const xb::XBaseError& e) {
    EXPECT_NE(std::string(e.what()).find("QTY"), std::string::npos) << e.what();
  }
  // GetInteger parses the same stored text, so it fails on the same field.
  EXPECT_THROW(xb::GetInteger(rec, t->fields()[0]), xb::XBaseError);
  try {
    xb::GetDate(rec, t->fields()[1]);
    ADD_FAILURE() << "no error";
  } catch (const xb::XBaseError& e) {
    EXPECT_NE(std::string(e.what()).find("DAY"), std::string::npos) << e.what();
  }
}

TEST_F(TableTest, DeletedRowsAreFlaggedAndCounted) {
  fs::path p = CreateRows(5, {2});
  auto t = Table::Open(p, OpenMode::Shared);
  // RecordCount includes deleted rows; LiveCount excludes them, here 5 minus row 2.
  EXPECT_EQ(t->RecordCount(), 5u);
  EXPECT_EQ(t->LiveCount(), 4u);
  // MarkDeleted reaches the file at once: a handle opened separately below sees the change.
  t->MarkDeleted(4);
  EXPECT_TRUE(t->IsDeleted(4));
  // Passing false clears the mark.
  t->MarkDeleted(2, false);
  EXPECT_FALSE(t->IsDeleted(2));
  auto other = Table::Open(p, OpenMode::ReadOnly);
  EXPECT_TRUE(other->IsDeleted(4));
  EXPECT_FALSE(other->IsDeleted(2));
  // Row 4 deleted and row 2 restored keep the live count at 4.
  EXPECT_EQ(other->LiveCount(), 4u);
  // Record numbers run from 1 to RecordCount; both 0 and one past the end throw.
  EXPECT_THROW(t->ReadRecord(6), xb::XBaseError);
  EXPECT_THROW(t->ReadRecord(0), xb::XBaseError);
}

TEST_F(TableTest, ScansVisitEveryRecordInOrderAcrossBlocks) {
  // Records of 1000 bytes: a scan block holds a few hundred, so 1000 rows need several blocks.
  fs::path p = dir_ / "WIDE.DBF";
  // Record length is 1+9+990 = 1000 bytes.
  Table::Create(p, {{"N", FieldType::Numeric, 9}, {"PAD", FieldType::Character, 990}});
  {
    auto t = Table::Open(p, OpenMode::Shared);
    // One buffer is reused for every row; each SetInteger and SetDeleted overwrites the previous
    // row's values before Append.
    auto r = t->NewRecord();
    for (int i = 1; i <= 1000; ++i) {
      r.SetInteger(0, i);
      r.SetDeleted(i % 7 == 0);
      t->Append(r);
    }
  }
  auto t = Table::Open(p, OpenMode::ReadOnly);
  // ForEachRecord must hand over records 3 through 998 inclusive, in ascending order.
  uint32_t expected = 3;
  int64_t sum = 0;
  // The callback gets the record number and a pointer to the record's bytes; deleted rows are
  // visited too, since the sum below covers every number in the range.
  t->ForEachRecord(3, 998, [&](uint32_t recno, const uint8_t* rec) {
    EXPECT_EQ(recno, expected++);
    sum += *xb::GetInteger(rec, t->fields()[0]);
  });
  // After the last call expected is one past 998.
  EXPECT_EQ(expected, 999u);
  // Sum of 3..998: 996 numbers averaging 500.5, giving 498498.
  EXPECT_EQ(sum, (3 + 998) * 996 / 2);
  // The multiples of 7 up to 1000 were deleted, 142 of them.
  EXPECT_EQ(t->LiveCount(), 1000u - 142u);
  // Random reads in both directions, also inside a scan.
  for (uint32_t recno : {1000u, 1u, 500u, 499u, 17u})
    EXPECT_EQ(*xb::GetInteger(t->ReadRecord(recno), t->fields()[0]), recno);
  // ReadRecord(999) inside the scan must not disturb the record the scan passed in, which is
  // checked right after it.
  t->ForEachRecord(1, 2, [&](uint32_t recno, const uint8_t* rec) {
    EXPECT_EQ(*xb::GetInteger(t->ReadRecord(999), t->fields()[0]), 999);
    EXPECT_EQ(*xb::GetInteger(rec, t->fields()[0]), recno);
  });
  // A range running past RecordCount is refused rather than cut short.
  EXPECT_THROW(t->ForEachRecord(999, 1001, [](uint32_t, const uint8_t*) {}), xb::XBaseError);
}

TEST_F(TableTest, CodePagesComeFromTheLanguageByteUnlessOverridden) {
  // "Café €5" in Windows-1252 and an Arabic word in Windows-1256.
  const std::string latin =
      "Caf\xC3\xA9 \xE2\x82\xAC"
      "5";
  const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";  // مرحبا
  // 0x7E is the language byte the second case expects Create to write.
  ASSERT_EQ(xb::CodePageForLanguageByte(0x7E), "WINDOWS-1256");
  struct Case {
    const char* createPage;
    std::string text;
    uint8_t languageByte;
    std::string stored;
  };
  // Each case gives the code page used at create time, the UTF-8 input, the language byte Create
  // should write and the bytes expected on disk.
  const Case cases[] = {
      {"WINDOWS-1252", latin, 0x03,
       "Caf\xE9 \x80"
       "5"},
      {"WINDOWS-1256", arabic, 0x7E, "\xE3\xD1\xCD\xC8\xC7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.createPage);
    fs::path p = dir_ / (std::string(c.createPage) + ".DBF");
    xb::Options created;
    created.defaultCodePage = c.createPage;
    // defaultCodePage chooses the code page for the new table, and so the language byte written.
    Table::Create(p, {{"TXT", FieldType::Character, 12}}, created);
    {
      // The same options go to Open, so the writing handle encodes with the chosen code page.
      auto t = Table::Open(p, OpenMode::Shared, created);
      auto r = t->NewRecord();
      r.SetText(0, c.text, t->codec());
      t->Append(r);
    }
    std::string bytes = ReadBytes(p);
    EXPECT_EQ(static_cast<uint8_t>(bytes[xb::dbf::kLanguageOffset]), c.languageByte);
    // Header 32 plus one descriptor plus the terminator gives 65, where record 1 begins; +1 skips
    // its deletion flag.
    const size_t rec = 32 + 32 + 1;
    EXPECT_EQ(bytes.substr(rec + 1, c.stored.size()), c.stored);
    // Default options: the language byte decides.
    auto t = Table::Open(p, OpenMode::ReadOnly);
    // Opened with default options, the code page is recovered from the language byte alone and the
    // text reads back as the original UTF-8.
    EXPECT_EQ(t->codec().codePage(), c.createPage);
    EXPECT_EQ(xb::GetTrimmedText(t->ReadRecord(1), t->fields()[0], t->codec()), c.text);
  }
  // The override wins over the byte: the Arabic bytes read as Latin-1 letters.
  xb::Options override;
  override.codePageOverride = "ISO-8859-1";
  // codePageOverride applies even though the file carries a language byte.
  auto t = Table::Open(dir_ / "WINDOWS-1256.DBF", OpenMode::ReadOnly, override);
  EXPECT_EQ(xb::GetTrimmedText(t->ReadRecord(1), t->fields()[0], t->codec()),
            "\xC3\xA3\xC3\x91\xC3\x8D\xC3\x88\xC3\x87");  // ãÑÍÈÇ
  // No language byte: the default code page of the options applies.
  std::string bytes = ReadBytes(dir_ / "WINDOWS-1256.DBF");
  // With the language byte zeroed the file names no code page, so the options must supply one.
  bytes[xb::dbf::kLanguageOffset] = 0;
  WriteBytes(dir_ / "NOBYTE.DBF", bytes);
  xb::Options fallback;
  fallback.defaultCodePage = "WINDOWS-1256";
  auto noByte = Table::Open(dir_ / "NOBYTE.DBF", OpenMode::ReadOnly, fallback);
  EXPECT_EQ(noByte->codec().codePage(), "WINDOWS-1256");
  EXPECT_EQ(xb::GetTrimmedText(noByte->ReadRecord(1), noByte->fields()[0], noByte->codec()), arabic);
  // The first handle is closed before the same file is opened again with different options.
  noByte.reset();
  fallback.defaultCodePage = "ISO-8859-1";
  noByte = Table::Open(dir_ / "NOBYTE.DBF", OpenMode::ReadOnly, fallback);
  // With ISO-8859-1 as the fallback the same bytes decode to the Latin letters seen with the
  // override.
  EXPECT_EQ(xb::GetTrimmedText(noByte->ReadRecord(1), noByte->fields()[0], noByte->codec()),
            "\xC3\xA3\xC3\x91\xC3\x8D\xC3\x88\xC3\x87");
}

TEST_F(TableTest, CreateRefusesInvalidFieldsAndExistingFiles) {
  struct Case {
    const char* what;
    std::vector<xb::FieldSpec> fields;
  };
  // Each spec must make Create throw: no fields, bad names, a C width of 0, over 65535 or with
  // decimals, N at width 21 or with decimals leaving no room, D of 7, L of 2, M of 4, an unknown
  // type code, names equal once cut to 10 characters and case-folded, and a record over 65535
  // bytes.
  const std::vector<Case> cases = {
      {"no fields", {}},
      {"empty name", {{"", FieldType::Character, 5}}},
      {"name with a blank", {{"A B", FieldType::Character, 5}}},
      {"name starting with a digit", {{"1A", FieldType::Character, 5}}},
      {"C of width 0", {{"A", FieldType::Character, 0}}},
      {"C wider than 65535", {{"A", FieldType::Character, 65536}}},
      {"C with decimals", {{"A", FieldType::Character, 5, 1}}},
      {"N of width 21", {{"A", FieldType::Numeric, 21}}},
      {"N decimals without room", {{"A", FieldType::Numeric, 5, 4}}},
      {"D of width 7", {{"A", FieldType::Date, 7}}},
      {"L of width 2", {{"A", FieldType::Logical, 2}}},
      {"M of width 4", {{"A", FieldType::Memo, 4}}},
      {"unknown type", {{"A", static_cast<FieldType>('X'), 4}}},
      {"same name once cut to 10",
       {{"LONGNAME_01", FieldType::Character, 5}, {"longname_02", FieldType::Character, 5}}},
      {"record wider than 65535", {{"A", FieldType::Character, 40000}, {"B", FieldType::Character, 30000}}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(Table::Create(dir_ / "NEW.DBF", c.fields), xb::XBaseError) << c.what;
    // A refused Create leaves nothing behind, not even a partial file.
    EXPECT_TRUE(fs::is_empty(dir_)) << c.what;
  }
  Table::Create(dir_ / "new.dbf", {{"A", FieldType::Character, 5}});
  const std::string bytes = ReadBytes(dir_ / "new.dbf");
  // A table of that name already exists, so Create throws whichever case the name is spelled in.
  EXPECT_THROW(Table::Create(dir_ / "new.dbf", {{"B", FieldType::Numeric, 5}}), xb::XBaseError);
  EXPECT_THROW(Table::Create(dir_ / "NEW.DBF", {{"B", FieldType::Numeric, 5}}), xb::XBaseError);
  // The existing file keeps its bytes.
  EXPECT_EQ(ReadBytes(dir_ / "new.dbf"), bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temporaries left
  // A stale memo file beside a new table is not overwritten either.
  WriteBytes(dir_ / "MEMO.DBT", "keep");
  // MEMO.DBT already exists, so creating a memo table named MEMO must fail without writing either
  // file.
  EXPECT_THROW(Table::Create(dir_ / "MEMO.DBF", {{"M", FieldType::Memo, 10}}), xb::XBaseError);
  EXPECT_EQ(ReadBytes(dir_ / "MEMO.DBT"), "keep");
  EXPECT_FALSE(fs::exists(dir_ / "MEMO.DBF"));
}

// Every case breaks one thing in a valid two-row table with a memo; opening or reading must
// give an XBaseError that names the file.
TEST_F(TableTest, CorruptOrTruncatedFilesGiveClearErrors) {
  fs::path p = dir_ / "GOOD.DBF";
  // Two rows in a table with a memo field; every damaged copy below is derived from these bytes.
  Table::Create(
      p,
      {{"NAME", FieldType::Character, 10}, {"QTY", FieldType::Numeric, 6, 2}, {"MEMO", FieldType::Memo, 10}});
  {
    auto t = Table::Open(p, OpenMode::Shared);
    auto r = t->NewRecord();
    r.SetText(0, "one", t->codec());
    t->Append(r);
    r.SetText(0, "two", t->codec());
    t->Append(r);
  }
  const std::string good = ReadBytes(p);
  // Header 32 + three 32-byte descriptors + terminator = 129; record 1+10+6+10 = 27; the file
  // holds 129 + 2*27 + 1 = 184 bytes.
  const size_t headerLength = 32 + 3 * 32 + 1, recordLength = 1 + 10 + 6 + 10;
  ASSERT_EQ(good.size(), headerLength + 2 * recordLength + 1);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // Stores v little-endian at offset at, matching the header's 16-bit fields.
  auto put16 = [](std::string& b, size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  // Offsets follow the standard DBF header: byte 0 version, 4..7 record count, 8..9 header length,
  // 10..11 record length; each descriptor has its type at 11, width at 16 and decimals at 17. So
  // 32+11 is NAME's type, 64+17 QTY's decimals, 96+16 the memo width and headerLength-1 the
  // terminator.
  const std::vector<Case> cases = {
      {"empty file", [](std::string& b) { b.clear(); }},
      {"cut inside the header", [](std::string& b) { b.resize(20); }},
      {"cut inside the descriptors", [](std::string& b) { b.resize(80); }},
      {"cut inside the records", [&](std::string& b) { b.resize(headerLength + recordLength + 5); }},
      {"count larger than the file", [](std::string& b) { b[4] = 3; }},
      {"huge count", [](std::string& b) { b[7] = '\x7F'; }},
      {"unknown version", [](std::string& b) { b[0] = '\x30'; }},
      {"header length too small", [&](std::string& b) { put16(b, 8, 40); }},
      {"header length past the file", [&](std::string& b) { put16(b, 8, 60000); }},
      {"header length cuts a descriptor", [&](std::string& b) { put16(b, 8, headerLength - 1); }},
      {"no terminator", [&](std::string& b) { b[headerLength - 1] = 'X'; }},
      {"record length too short", [&](std::string& b) { put16(b, 10, recordLength - 1); }},
      {"record length too long", [&](std::string& b) { put16(b, 10, recordLength + 1); }},
      {"unknown field type", [](std::string& b) { b[32 + 11] = 'Q'; }},
      {"empty field name", [](std::string& b) { std::memset(b.data() + 32, 0, 11); }},
      {"decimals as wide as the field", [](std::string& b) { b[64 + 17] = 6; }},
      {"memo of width 4", [](std::string& b) { b[96 + 16] = 4; }},
      {"field of width 0", [](std::string& b) { b[32 + 16] = 0; }},
  };
  // Each case starts from the intact bytes, so damages never combine.
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    fs::path bad = dir_ / "BAD.DBF";
    WriteBytes(bad, bytes);
    try {
      auto t = Table::Open(bad, OpenMode::ReadOnly);
      ADD_FAILURE() << c.what << ": opened";
    } catch (const xb::LockError& e) {
      ADD_FAILURE() << c.what << ": lock error " << e.what();
    } catch (const xb::XBaseError& e) {
      EXPECT_NE(std::string(e.what()).find("BAD.DBF"), std::string::npos) << c.what << ": " << e.what();
    }
  }
  // Bytes after the records (an EOF marker, garbage from an older copy) are harmless.
  WriteBytes(dir_ / "TAIL.DBF", good + std::string(700, 'z'));
  EXPECT_EQ(Table::Open(dir_ / "TAIL.DBF", OpenMode::ReadOnly)->LiveCount(), 2u);
  std::string noEof = good;
  // Drops the end-of-file mark.
  noEof.pop_back();
  WriteBytes(dir_ / "NOEOF.DBF", noEof);
  EXPECT_EQ(Table::Open(dir_ / "NOEOF.DBF", OpenMode::ReadOnly)->LiveCount(), 2u);
}

TEST_F(TableTest, MemoTextIsReadFromTheDbtAndDamageIsReported) {
  fs::path p = dir_ / "notes.dbf";
  Table::Create(p, {{"ID", FieldType::Numeric, 3}, {"MEMO", FieldType::Memo, 10}});
  // A memo field makes Create write a DBT beside the table.
  ASSERT_TRUE(fs::exists(dir_ / "notes.dbt"));
  // Block 1: dBASE III text ending in 1A 1A; block 2: a text running into block 3;
  // block 4: a dBASE IV block with its length prefix; block 5: text without any end marker.
  std::string dbt = ReadBytes(dir_ / "notes.dbt");
  ASSERT_EQ(dbt.size(), 512u);
  // Block 1 at offset 512: eleven bytes of text and end marks, padded with 501 zeros to 512.
  dbt += std::string("Caf\xE9 memo\x1A\x1A", 11) + std::string(501, '\0');
  std::string longMemo(700, 'm');
  // Blocks 2 and 3: 700 bytes plus two end marks make 702, padded to 1024, so the text crosses a
  // block boundary.
  dbt += longMemo + "\x1A\x1A" + std::string(1024 - 702, '\0');
  // Block 4: four prefix bytes, then a little-endian length of 13 that counts the 8-byte prefix
  // and the 5 text bytes; padded to 512.
  dbt += std::string(
             "\xFF\xFF\x08\x00\x0D\x00\x00\x00"
             "dbIV!",
             13) +
         std::string(499, '\0');
  // Block 5 starts here and the file ends with no end mark.
  dbt += "cut off";
  // The lower-case DBT is removed so that only the mixed-case name exists.
  fs::remove(dir_ / "notes.dbt");
  WriteBytes(dir_ / "Notes.Dbt", dbt);  // the DBT is found in any case
  struct Case {
    const char* block;
    const char* text;  // nullptr: an XBaseError is expected
  };
  // Block numbers are stored as ten characters in the record; right- or left-aligned digits both
  // work, blanks or zeros mean no memo, and a block without an end mark, one past the file or a
  // non-numeric entry throws.
  const Case cases[] = {
      {"         1", "Caf\xC3\xA9 memo"},
      {"1         ", "Caf\xC3\xA9 memo"},
      {"         2", nullptr /* long */},
      {"         4", "dbIV!"},
      {"          ", ""},
      {"0000000000", ""},
      {"         5", nullptr},
      {"        99", nullptr},
      {"     1x   ", nullptr},
  };
  {
    auto t = Table::Open(p, OpenMode::Shared);
    auto r = t->NewRecord();
    for (const Case& c : cases) {
      // The memo field follows the flag byte and the three-byte ID, at offset 4.
      std::memcpy(r.mutable_data() + 4, c.block, 10);
      t->Append(r);
    }
  }
  // Opened by the upper-case name although the file was created as notes.dbf.
  auto t = Table::Open(dir_ / "NOTES.DBF", OpenMode::ReadOnly);
  const auto& memo = t->fields()[1];
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const uint8_t* rec = t->ReadRecord(i + 1);
    // The 700-byte memo is compared separately because the case table holds only C strings.
    if (std::string(c.block) == "         2") {
      EXPECT_EQ(t->ReadMemo(rec, memo), longMemo);
    } else if (c.text) {
      EXPECT_EQ(t->ReadMemo(rec, memo), c.text) << c.block;
    } else {
      EXPECT_THROW(t->ReadMemo(rec, memo), xb::XBaseError) << c.block;
    }
  }
  // ReadMemo on a field that is not a memo throws.
  EXPECT_THROW(t->ReadMemo(t->ReadRecord(1), t->fields()[0]), xb::XBaseError);  // not a memo field
  // A missing memo file is reported when a memo is read, naming the table.
  fs::remove(dir_ / "Notes.Dbt");
  // Opening succeeds without the DBT; the missing file only matters once a memo is read.
  auto lost = Table::Open(p, OpenMode::ReadOnly);
  try {
    lost->ReadMemo(lost->ReadRecord(1), memo);
    ADD_FAILURE() << "no error";
  } catch (const xb::XBaseError& e) {
    // The message carries the table's file name, notes.dbf.
    EXPECT_NE(std::string(e.what()).find("notes.dbf"), std::string::npos) << e.what();
  }
  // Row 5 holds a blank block number, so it reads as empty even with the DBT gone.
  EXPECT_EQ(lost->ReadMemo(lost->ReadRecord(5), memo), "");
}

TEST_F(TableTest, OpensNamesInAnyCaseAndFoldersWithBackslashes) {
  fs::create_directories(dir_ / "Branch1");
  Table::Create(dir_ / "Branch1" / "sls0317.dbf", {{"A", FieldType::Character, 3}});
  // Folder and file spelled in a different case still resolve.
  auto t = Table::Open(dir_ / "BRANCH1" / "SLS0317.DBF", OpenMode::ReadOnly);
  // path() reports the spelling on disk, not the spelling asked for.
  EXPECT_EQ(t->path(), dir_ / "Branch1" / "sls0317.dbf");
  // A stored folder text with backslashes and the folder name in the wrong case.
  const std::string stored = dir_.string() + "\\branch1\\";
  fs::path folder = xb::NormalizeFolderText(stored);
  // The name helpers are chained: the normalised folder text is resolved, the bare name gets its
  // default extension, and the result is looked up in that folder.
  auto u = Table::Open(xb::ResolveInFolder(xb::ResolvePath(folder), xb::WithDefaultExtension("Sls0317")),
                       OpenMode::ReadOnly);
  EXPECT_EQ(u->path().filename(), "sls0317.dbf");
  EXPECT_THROW(Table::Open(dir_ / "Branch1" / "MISSING.DBF", OpenMode::ReadOnly), xb::XBaseError);
}

TEST_F(TableTest, ExclusiveOpenConflictsWithEveryOtherHandle) {
  fs::path p = CreateRows(2);
  // For each mode a first handle may have, an Exclusive open must fail while it lives and succeed
  // once it is gone.
  for (OpenMode other : {OpenMode::ReadOnly, OpenMode::Shared, OpenMode::Exclusive}) {
    auto first = Table::Open(p, other);
    EXPECT_THROW(Table::Open(p, OpenMode::Exclusive), xb::LockError) << static_cast<int>(other);
    first.reset();
    // The temporary exclusive handle is destroyed at the end of the statement, freeing the table
    // for the next iteration.
    EXPECT_NO_THROW(Table::Open(p, OpenMode::Exclusive));
  }
  auto exclusive = Table::Open(p, OpenMode::Exclusive);
  // The reverse holds too: an exclusive handle keeps out both readers and shared writers.
  EXPECT_THROW(Table::Open(p, OpenMode::ReadOnly), xb::LockError);
  EXPECT_THROW(Table::Open(p, OpenMode::Shared), xb::LockError);
  // Shared handles get along.
  exclusive.reset();
  auto a = Table::Open(p, OpenMode::Shared);
  auto b = Table::Open(p, OpenMode::ReadOnly);
  EXPECT_EQ(a->RecordCount(), b->RecordCount());
}

// An open that meets an exclusive holder (a pack in another program) may wait for it, up to a
// limit. The holder lets go from inside the wait, so the test knows the open was waiting.
TEST_F(TableTest, AnOpenWaitsForAnExclusiveHolderUpToItsLimit) {
  // Row 2 is deleted, so the pack in the second case leaves 2 rows.
  const fs::path p = CreateRows(3, {2});
  struct Case {
    const char* name;
    OpenMode mode;
    int waitMs;
    // What the holder does once the open waits; empty: the holder keeps the table.
    std::function<void(std::unique_ptr<Table>&)> release;
    uint32_t records;  // 0: the open must fail
  };
  // Cases run in order on one file: after the second case packs it, the table has 2 rows for the
  // rest.
  const Case cases[] = {
      {"holder closes", OpenMode::ReadOnly, 60000, [](auto& holder) { holder.reset(); }, 3},
      {"holder packs, replacing the file, then closes", OpenMode::Shared, 60000,
       [](auto& holder) {
         holder->Pack();
         holder.reset();
       },
       2},
      {"holder keeps it past the limit", OpenMode::ReadOnly, 200, nullptr, 0},
      {"no wait asked", OpenMode::Shared, 0, nullptr, 0},
      {"an exclusive open never waits", OpenMode::Exclusive, 60000, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh exclusive holder per case; it is destroyed at the end of the iteration unless
    // release already reset it.
    std::unique_ptr<Table> holder = Table::Open(p, OpenMode::Exclusive);
    xb::Options o;
    o.exclusiveWaitMs = c.waitMs;
    int waits = 0;
    // Called when the open starts to wait; releasing the holder from here both proves the open was
    // waiting and lets it go on.
    o.exclusiveWaiting = [&](const fs::path& table) {
      ++waits;
      EXPECT_EQ(table, p);
      if (c.release) c.release(holder);
    };
    if (c.records > 0) {
      // The open must succeed after exactly one call of the waiting callback.
      const std::unique_ptr<Table> t = Table::Open(p, c.mode, o);
      EXPECT_EQ(t->RecordCount(), c.records);
      EXPECT_EQ(waits, 1);
    } else {
      try {
        Table::Open(p, c.mode, o);
        ADD_FAILURE() << "the open did not fail";
      } catch (const xb::LockError& e) {
        // A wait happens only for a non-exclusive open with a positive limit; then the callback
        // ran once and the message reports the 200 ms limit, otherwise neither.
        const bool waited = c.mode != OpenMode::Exclusive && c.waitMs > 0;
        EXPECT_EQ(waits, waited ? 1 : 0);
        EXPECT_EQ(std::string(e.what()).find("gave up after waiting 200 ms") != std::string::npos, waited) << e.what();
      }
    }
  }
}

TEST_F(TableTest, ReadOnlyHandlesNeverWrite) {
  fs::path p = CreateRows(2);
  const std::string before = ReadBytes(p);
  auto t = Table::Open(p, OpenMode::ReadOnly);
  // RecordFor loads record 1 into a buffer, giving a valid record to try to write back.
  auto r = t->RecordFor(1);
  EXPECT_THROW(t->Append(r), xb::XBaseError);
  EXPECT_THROW(t->Write(1, r), xb::XBaseError);
  EXPECT_THROW(t->MarkDeleted(1), xb::XBaseError);
  EXPECT_THROW(t->LockRecord(1), xb::XBaseError);
  // Pack fails with a LockError rather than a plain format error.
  EXPECT_THROW(t->Pack(), xb::LockError);
  // Calls that only read are allowed and must not write either.
  t->LiveCount();
  t->Refresh();
  t.reset();
  // The file is byte for byte what it was before the handle opened.
  EXPECT_EQ(ReadBytes(p), before);
}

TEST_F(TableTest, AppendsFromTwoHandlesInterleaveWithoutLosingRows) {
  fs::path p = CreateRows(0);
  auto a = Table::Open(p, OpenMode::Shared);
  auto b = Table::Open(p, OpenMode::Shared);
  // Builds a row with only NAME set, encoded with the handle's own codec.
  auto row = [](Table& t, const char* name) {
    auto r = t.NewRecord();
    r.SetText(0, name, t.codec());
    return r;
  };
  // Each Append lands after whatever the other handle added, so record numbers alternate between
  // handles with no gaps or overwrites.
  EXPECT_EQ(a->Append(row(*a, "a1")), 1u);
  EXPECT_EQ(b->Append(row(*b, "b1")), 2u);
  EXPECT_EQ(a->Append(row(*a, "a2")), 3u);
  EXPECT_EQ(b->Append(row(*b, "b2")), 4u);
  EXPECT_EQ(a->RecordCount(), 3u);  // as of its own last append
  auto c = Table::Open(p, OpenMode::ReadOnly);
  ASSERT_EQ(c->RecordCount(), 4u);
  std::vector<std::string> names;
  c->ForEachRecord(1, 4, [&](uint32_t, const uint8_t* rec) {
    names.push_back(xb::GetTrimmedText(rec, c->fields()[0], c->codec()));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
  // Four records plus header and end mark: no stray bytes from the interleaved appends.
  EXPECT_EQ(ReadBytes(p).size(), static_cast<size_t>(c->headerLength() + 4 * c->recordLength() + 1));
  // Refresh shows the rows the other handle added.
  EXPECT_THROW(a->ReadRecord(4), xb::XBaseError);
  a->Refresh();
  EXPECT_EQ(a->RecordCount(), 4u);
  EXPECT_EQ(xb::GetTrimmedText(a->ReadRecord(4), a->fields()[0], a->codec()), "b2");
}

TEST_F(TableTest, RecordAndFileLocksBlockOtherHandlesOnly) {
  fs::path p = CreateRows(3);
  xb::Options quick;
  // A short lock timeout lets the refused operations fail quickly instead of waiting long.
  quick.lockTimeoutMs = 30;
  auto a = Table::Open(p, OpenMode::Shared, quick);
  auto b = Table::Open(p, OpenMode::Shared, quick);
  // LockRecord returns true on success; a conflict makes it return false rather than throw.
  ASSERT_TRUE(a->LockRecord(2));
  auto r = a->RecordFor(2);
  r.SetText(0, "mine", a->codec());
  a->Write(2, r);  // under its own lock: no wait
  EXPECT_FALSE(b->LockRecord(2));
  // Write and MarkDeleted on a record another handle has locked throw LockError instead of
  // returning false.
  EXPECT_THROW(b->Write(2, b->RecordFor(2)), xb::LockError);
  EXPECT_THROW(b->MarkDeleted(2), xb::LockError);
  EXPECT_NO_THROW(b->MarkDeleted(3));  // other records are free
  // The file lock keeps the record lock when it is released.
  ASSERT_TRUE(a->LockFile());
  EXPECT_FALSE(b->LockRecord(1));
  // Append from another handle is refused while a holds the file lock.
  EXPECT_THROW(b->Append(b->NewRecord()), xb::LockError);
  EXPECT_EQ(a->Append(a->NewRecord()), 4u);  // under its own file lock
  // Releasing the file lock frees record 1 for b, but a still holds record 2.
  a->UnlockFile();
  EXPECT_TRUE(b->LockRecord(1));
  EXPECT_FALSE(b->LockRecord(2));
  a->UnlockRecord(2);
  EXPECT_TRUE(b->LockRecord(2));
  // b writes back record 2 as read under its own lock, so a's "mine" survives.
  b->Write(2, b->RecordFor(2));
  EXPECT_EQ(xb::GetTrimmedText(b->ReadRecord(2), b->fields()[0], b->codec()), "mine");
  EXPECT_EQ(b->Append(b->NewRecord()), 5u);
  b->UnlockRecord(1);
  b->UnlockRecord(2);
  // Releasing a record lock taken under the file lock leaves the file lock whole.
  ASSERT_TRUE(a->LockFile());
  ASSERT_TRUE(a->LockRecord(3));
  a->UnlockRecord(3);
  EXPECT_FALSE(b->LockRecord(3));
  a->UnlockFile();
  EXPECT_TRUE(b->LockRecord(3));
  b->UnlockRecord(3);
  // Locking a record reads it afresh: what another handle wrote since shows.
  EXPECT_EQ(xb::GetTrimmedText(a->ReadRecord(1), a->fields()[0], a->codec()), "R1");
  auto changed = b->RecordFor(1);
  changed.SetText(0, "theirs", b->codec());
  // b writes record 1 without holding its lock at this point.
  b->Write(1, changed);
  ASSERT_TRUE(a->LockRecord(1));
  // After LockRecord, a's read shows b's text rather than the copy it read before.
  EXPECT_EQ(xb::GetTrimmedText(a->ReadRecord(1), a->fields()[0], a->codec()), "theirs");
}

// Rows a file holds past its header's count (a copy taken while rows were appended) are told,
// a started row included; the end mark alone is not a row.
TEST_F(TableTest, RecordsPastTheHeaderCountAreTold) {
  const fs::path p = CreateRows(5);
  const std::string whole = ReadBytes(p);
  // 17 bytes here: flag, NAME 10, N 6; the handle is a temporary and closes at once.
  const size_t recordLength = Table::Open(p, OpenMode::ReadOnly)->recordLength();
  // Encodes n little-endian into the header's record-count bytes.
  const auto countOf = [](uint32_t n) {
    std::string b(xb::dbf::kRecordCountSize, '\0');
    for (int i = 0; i < xb::dbf::kRecordCountSize; ++i) b[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xff);
    return b;
  };
  const struct {
    const char* what;
    uint32_t count;  // the header's count
    size_t cut;      // bytes cut from the end of the file
    uint32_t past;
  } cases[] = {
      {"as written", 5, 0, 0},
      {"without the end mark", 5, 1, 0},
      {"two rows past the count", 3, 0, 2},
      {"two past, the last one started", 3, recordLength / 2 + 1, 2},
      {"one past, without the end mark", 4, 1, 1},
  };
  // Each case rewrites the count and trims the file. With count 3 and a cut of recordLength/2+1 =
  // 9, the end mark and 8 bytes of row 5 go, leaving row 4 whole and row 5 started: two rows past.
  // Cutting only the end mark never adds a row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = whole.substr(0, whole.size() - c.cut);
    bytes.replace(xb::dbf::kRecordCountOffset, xb::dbf::kRecordCountSize, countOf(c.count));
    WriteBytes(p, bytes);
    auto t = Table::Open(p, OpenMode::ReadOnly);
    // RecordCount keeps the header's count; the extra rows are reported separately.
    EXPECT_EQ(t->RecordCount(), c.count);
    EXPECT_EQ(t->RecordsPastCount(), c.past);
  }
}

// The row-set lock: no exclusive open (a pack) while a saver or reader holds it, none of them
// while an exclusive handle is open, and a lock taken after a pack replaced the file is on the
// new file, where savers and readers meet.
TEST_F(TableTest, ARowSetLockKeepsPackAwayAndFollowsTheFile) {
  const fs::path p = CreateRows(4, {2});
  {
    // Two shared row-set locks coexist; an exclusive one or an exclusive table open is refused
    // while either is held.
    const xb::RowSetLock reader(p, xb::LockKind::Shared, 0);
    const xb::RowSetLock another(p, xb::LockKind::Shared, 0);  // readers share it
    EXPECT_THROW(xb::RowSetLock(p, xb::LockKind::Exclusive, 0), xb::LockError);
    EXPECT_THROW(Table::Open(p, OpenMode::Exclusive), xb::LockError);
    // A Shared table open does not conflict with the row-set lock.
    auto shared = Table::Open(p, OpenMode::Shared);  // reading and writing rows goes on
    EXPECT_EQ(shared->RecordCount(), 4u);
  }
  {
    // While an exclusive handle is open, even a shared row-set lock is refused.
    auto t = Table::Open(p, OpenMode::Exclusive);
    EXPECT_THROW(xb::RowSetLock(p, xb::LockKind::Shared, 0), xb::LockError);
  }
  // The inode numbers before and after Pack show whether the file at the path was replaced.
  struct stat before {};
  ASSERT_EQ(stat(p.c_str(), &before), 0);
  // The exclusive handle is a temporary, closed right after Pack.
  Table::Open(p, OpenMode::Exclusive)->Pack();
  struct stat after {};
  ASSERT_EQ(stat(p.c_str(), &after), 0);
  ASSERT_NE(before.st_ino, after.st_ino);  // a new file
  // Taken after the replacement, the lock still keeps out shared locks and exclusive opens, so it
  // sits on the file now at the path.
  const xb::RowSetLock saver(p, xb::LockKind::Exclusive, 0);
  EXPECT_THROW(xb::RowSetLock(p, xb::LockKind::Shared, 0), xb::LockError);
  EXPECT_THROW(Table::Open(p, OpenMode::Exclusive), xb::LockError);
}

// A child process holds the table open; Pack's exclusive open must fail and leave the file
// as it was. Once the child is gone, pack removes exactly the deleted rows.
TEST_F(TableTest, PackNeedsTheOnlyHandleAndRemovesOnlyDeletedRows) {
  fs::path p = CreateRows(6, {2, 5});
  // ready tells the parent the child has the table open; release holds the child until the parent
  // closes its write end.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // Child: status 1 if the open throws, 2 if signalling the parent fails, 0 otherwise; _exit ends
  // it without running destructors or the test framework's teardown.
  if (child == 0) {
    close(ready[0]);
    close(release[1]);
    int status = 1;
    try {
      auto t = Table::Open(p, OpenMode::Shared);
      status = 0;
      char c = 'r';
      if (write(ready[1], &c, 1) != 1) status = 2;
      (void)!read(release[0], &c, 1);  // returns when the parent closes its end
    } catch (...) {
    }
    _exit(status);
  }
  close(ready[1]);
  close(release[0]);
  char c = 0;
  // Blocks until the child holds its Shared handle.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  const std::string before = ReadBytes(p);
  // Both an exclusive open and a pack through a Shared handle fail while the child's handle
  // exists.
  EXPECT_THROW(Table::Open(p, OpenMode::Exclusive), xb::LockError);
  {
    auto shared = Table::Open(p, OpenMode::Shared);
    EXPECT_THROW(shared->Pack(), xb::LockError);
  }
  // The failed attempts left the file untouched.
  EXPECT_EQ(ReadBytes(p), before);
  // Closing the write end gives the child end of file, so its read returns and it exits, closing
  // its handle.
  close(release[1]);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The child exited normally with status 0, so its open worked.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]);

  auto t = Table::Open(p, OpenMode::Exclusive);
  t->Pack();
  // Rows 2 and 5 were deleted; 4 remain, renumbered 1..4.
  EXPECT_EQ(t->RecordCount(), 4u);
  std::vector<int64_t> kept;
  t->ForEachRecord(1, t->RecordCount(), [&](uint32_t, const uint8_t* rec) {
    // No survivor carries the deleted mark '*' in its flag byte.
    EXPECT_NE(rec[0], '*');
    kept.push_back(*xb::GetInteger(rec, t->fields()[1]));
  });
  EXPECT_EQ(kept, (std::vector<int64_t>{1, 3, 4, 6}));
  // Still exclusive after the file was replaced, and nothing else left in the folder.
  EXPECT_THROW(Table::Open(p, OpenMode::ReadOnly), xb::LockError);
  auto r = t->NewRecord();
  r.SetInteger(1, 7);
  // Appending after the pack continues numbering from the new count.
  EXPECT_EQ(t->Append(r), 5u);
  t.reset();
  // Only the table is left: this table has no memo file and Pack leaves no temporary behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  auto again = Table::Open(p, OpenMode::ReadOnly);
  EXPECT_EQ(again->RecordCount(), 5u);
  EXPECT_EQ(again->LiveCount(), 5u);
  // The size matches five records exactly, plus header and end mark.
  EXPECT_EQ(ReadBytes(p).size(), static_cast<size_t>(again->headerLength() + 5 * again->recordLength() + 1));
}

}  // namespace

namespace {

// Runs `open` in a child process that an alarm ends after 10 s; returns "refused: <message>",
// "opened", or "blocked" when the open never returned.
std::string OpenInChild(const std::function<void()>& open) {
  // The child writes its outcome into the pipe; the parent reads until end of file, which comes
  // when the child exits or is killed.
  int pipefd[2];
  if (pipe(pipefd) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipefd[0]);
    // If open blocks, SIGALRM's default action ends the child after 10 s and the parent reports it
    // as blocked.
    alarm(10);
    std::string out;
    try {
      open();
      out = "opened";
    } catch (const xb::XBaseError& e) {
      out = std::string("refused: ") + e.what();
    }
    (void)!write(pipefd[1], out.data(), out.size());
    // _exit keeps the child from running the parent's test machinery on the way out.
    _exit(0);
  }
  close(pipefd[1]);
  std::string out;
  char buf[512];
  // Reading stops at 0, end of file, or at an error.
  for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Only a death by SIGALRM counts as blocked; any other end returns what the child wrote,
  // possibly nothing.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? "blocked" : out;
}

}  // namespace

TEST_F(TableTest, AFifoInPlaceOfAFileIsRefusedWithoutBlocking) {
  // The stem FIFO gives the DBT and NTX paths the cases replace.
  const fs::path table = CreateAllTypes("FIFO.DBF");
  {
    auto t = Table::Open(table, OpenMode::Shared);
    auto r = t->NewRecord();
    // The memo field points at block 1, so reading it opens the DBT.
    std::memcpy(r.mutable_data() + t->fields()[7].offset, "         1", 10);
    t->Append(r);
  }
  struct Case {
    const char* name;
    fs::path fifo;                       // replaced by a FIFO before the open
    std::function<void()> open;
  } cases[] = {
      {"table", dir_ / "FIFO.DBF", [&] { Table::Open(table, OpenMode::ReadOnly); }},
      {"memo", dir_ / "FIFO.DBT",
       [&] {
         auto t = Table::Open(table, OpenMode::ReadOnly);
         t->ReadMemo(t->ReadRecord(1), t->fields()[7]);
       }},
      {"index", dir_ / "FIFO.NTX",
       [&] {
         auto t = Table::Open(table, OpenMode::ReadOnly);
         xb::NtxIndex::Open(dir_ / "FIFO.NTX", *t);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An existing file is moved aside so the FIFO can take its name, and restored afterwards.
    const fs::path saved = c.fifo.string() + ".saved";
    const bool existed = fs::exists(c.fifo);
    if (existed) fs::rename(c.fifo, saved);
    // Opening a FIFO for reading normally blocks until a writer appears, so each open runs in a
    // child with an alarm.
    ASSERT_EQ(mkfifo(c.fifo.c_str(), 0600), 0);
    const std::string outcome = OpenInChild(c.open);
    // The outcome must start with "refused: ", meaning an XBaseError, and mention "not a";
    // "blocked" or "opened" both fail.
    EXPECT_EQ(outcome.rfind("refused: ", 0), 0u) << outcome;
    EXPECT_NE(outcome.find("not a"), std::string::npos) << outcome;
    // The FIFO is removed before the saved file takes its name back.
    fs::remove(c.fifo);
    if (existed) fs::rename(saved, c.fifo);
  }
}
