#include "xbase/table_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bytes/little_endian.h"
#include "testsupport/process.h"
#include "testsupport/temp_folder.h"
#include "xbase/dbf_layout.h"
#include "xbase/dbt_layout.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;
using xb::Date;
using xb::FieldSpec;
using xb::FieldType;

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs python3-dbfread on `path` and returns what it printed: one line per record,
// "live" or "deleted" and the values' repr, tab-separated.
std::string DbfRead(const fs::path& path) {
  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], load=True)\n"
      "for kind, rows in (('live', t.records), ('deleted', t.deleted)):\n"
      "    for r in rows:\n"
      "        print('\\t'.join([kind] + [repr(v) for v in r.values()]))\n";
  const orv::testsupport::ProcessResult r = orv::testsupport::RunPythonCode(script, {path.string()});
  EXPECT_TRUE(orv::testsupport::Succeeded(r));
  return r.out;
}

class TableWriterTest : public ::testing::Test {
 protected:
  static std::vector<FieldSpec> Fields() {
    return {{"BILL_NO", FieldType::Numeric, 8, 0}, {"TOTAL", FieldType::Numeric, 10, 2},
            {"NOTE", FieldType::Character, 12, 0}, {"DATE", FieldType::Date, 8, 0},
            {"REFUND", FieldType::Logical, 1, 0},  {"MEMO", FieldType::Memo, 10, 0}};
  }

  orv::testsupport::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

TEST_F(TableWriterTest, WritesWhatOtherReadersRead) {
  const fs::path path = dir_ / "SLS0317.DBF";
  {
    xb::TableWriter w(path, Fields());
    w.SetUpdateDate(Date::FromYmd(2017, 3, 31));
    const xb::Codec& codec = w.codec();
    xb::RecordBuffer r = w.NewRecord();
    r.SetInteger(0, 1001);
    r.SetNumber(1, -12.5);
    r.SetText(2, "Crème Brûlée", codec);
    r.SetDate(3, Date::FromYmd(2017, 3, 1));
    r.SetLogical(4, true);
    w.Append(r);
    xb::RecordBuffer deleted = w.NewRecord();
    deleted.SetInteger(0, 1002);
    deleted.SetNumber(1, 7);
    deleted.SetDeleted(true);
    w.Append(deleted);
    xb::RecordBuffer blank = w.NewRecord();  // every field left blank
    w.Append(blank);
    EXPECT_EQ(w.count(), 3u);
    w.Finish();
  }

  // The header as Table::Create lays it out, with the counts of the rows written.
  namespace dbf = xb::dbf;
  const std::vector<uint8_t> b = ReadBytes(path);
  const size_t headerLength = dbf::kFixedSize + 6 * dbf::kDescriptorSize + 1,
               recordLength = 1 + 8 + 10 + 12 + 8 + 1 + 10;
  ASSERT_EQ(b.size(), headerLength + 3 * recordLength + 1);
  EXPECT_EQ(b[dbf::kVersionOffset], 0x83);  // memo field present
  EXPECT_EQ(b[dbf::kDateOffset], 117);
  EXPECT_EQ(b[dbf::kDateOffset + 1], 3);
  EXPECT_EQ(b[dbf::kDateOffset + 2], 31);
  EXPECT_EQ(orv::bytes::LoadU32(&b[dbf::kRecordCountOffset]), 3u);
  EXPECT_EQ(orv::bytes::LoadU16(&b[dbf::kHeaderLengthOffset]), headerLength);
  EXPECT_EQ(orv::bytes::LoadU16(&b[dbf::kRecordLengthOffset]), recordLength);
  EXPECT_EQ(b[dbf::kLanguageOffset], 0x03);  // Windows-1252
  EXPECT_EQ(b[headerLength - 1], 0x0D);
  EXPECT_EQ(b.back(), 0x1A);
  auto descriptor = [&](int field, int at) { return b[dbf::kFixedSize + field * dbf::kDescriptorSize + at]; };
  EXPECT_EQ(std::string(b.begin() + dbf::kFixedSize, b.begin() + dbf::kFixedSize + 7), "BILL_NO");
  EXPECT_EQ(descriptor(0, dbf::kTypeOffset), 'N');
  EXPECT_EQ(descriptor(1, dbf::kLengthOffset), 10);  // TOTAL's width
  EXPECT_EQ(descriptor(1, dbf::kDecimalsOffset), 2);   // and decimals
  EXPECT_EQ(b[headerLength + recordLength], '*');
  // The memo file beside it: one empty block, the next free block is 1.
  const std::vector<uint8_t> memo = ReadBytes(dir_ / "SLS0317.DBT");
  ASSERT_EQ(memo.size(), 512u);
  EXPECT_EQ(orv::bytes::LoadU32(&memo[xb::dbt::kNextFreeOffset]), 1u);

  EXPECT_EQ(DbfRead(path),
            "live\t1001\t-12.5\t'Crème Brûlée'\tdatetime.date(2017, 3, 1)\tTrue\tNone\n"
            "live\tNone\tNone\t''\tNone\tNone\tNone\n"
            "deleted\t1002\t7.0\t''\tNone\tNone\tNone\n");

  auto t = xb::Table::Open(path, xb::OpenMode::ReadOnly);
  ASSERT_EQ(t->RecordCount(), 3u);
  EXPECT_EQ(t->LiveCount(), 2u);
  const uint8_t* rec = t->ReadRecord(1);
  EXPECT_EQ(xb::GetTrimmedText(rec, t->fields()[2], t->codec()), "Crème Brûlée");
  EXPECT_EQ(xb::GetNumber(rec, t->fields()[1]), -12.5);
  EXPECT_TRUE(t->IsDeleted(2));
}

TEST_F(TableWriterTest, PlainTableOverManyBlocks) {
  const fs::path path = dir_ / "sdet0317.dbf";
  const uint32_t rows = 40000;  // about 2.5 MB: several buffered writes
  {
    xb::TableWriter w(path, {{"BILL_NO", FieldType::Numeric, 8, 0}, {"DESCRIPT", FieldType::Character, 50, 0}});
    xb::RecordBuffer r = w.NewRecord();
    for (uint32_t i = 1; i <= rows; ++i) {
      r.SetInteger(0, i);
      r.SetText(1, "line " + std::to_string(i), w.codec());
      w.Append(r);
    }
    w.Finish();
  }
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"sdet0317.dbf"});  // no memo file, no temporary
  EXPECT_EQ(ReadBytes(path)[xb::dbf::kVersionOffset], 0x03);
  auto t = xb::Table::Open(path, xb::OpenMode::ReadOnly);
  ASSERT_EQ(t->RecordCount(), rows);
  EXPECT_EQ(xb::GetInteger(t->ReadRecord(rows), t->fields()[0]), static_cast<int64_t>(rows));
  EXPECT_EQ(xb::GetTrimmedText(t->ReadRecord(31234), t->fields()[1], t->codec()), "line 31234");
  const std::string seen = DbfRead(path);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), '\n'), static_cast<long>(rows));
  EXPECT_NE(seen.find("live\t40000\t'line 40000'\n"), std::string::npos);
}

TEST_F(TableWriterTest, DestroyedWithoutFinishLeavesNothing) {
  {
    xb::TableWriter w(dir_ / "SLS0317.DBF", Fields());
    xb::RecordBuffer r = w.NewRecord();
    for (int i = 0; i < 30000; ++i) {  // past the first buffered write
      r.SetInteger(0, i);
      w.Append(r);
    }
    EXPECT_FALSE(Entries(dir_).empty());  // the temporary file exists meanwhile
  }
  EXPECT_TRUE(Entries(dir_).empty());
}

TEST_F(TableWriterTest, RefusesAnExistingFileInAnyCase) {
  std::ofstream(dir_ / "SLS0317.DBF") << "keep me";
  for (const char* name : {"SLS0317.DBF", "sls0317.dbf", "Sls0317.Dbf"}) {
    EXPECT_THROW(xb::TableWriter(dir_ / name, Fields()), xb::XBaseError) << name;
  }
  // The memo file of a new table may not exist either.
  std::ofstream(dir_ / "PMT0317.DBT") << "old memo";
  EXPECT_THROW(xb::TableWriter(dir_ / "PMT0317.DBF", Fields()), xb::XBaseError);
  EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"PMT0317.DBT", "SLS0317.DBF"}));
  const std::vector<uint8_t> kept = ReadBytes(dir_ / "SLS0317.DBF");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
}

TEST_F(TableWriterTest, RefusesTheFieldsTableCreateRefuses) {
  struct Case {
    const char* why;
    std::vector<FieldSpec> fields;
  };
  const std::vector<Case> cases = {
      {"no fields", {}},
      {"name not an identifier", {{"1BILL", FieldType::Numeric, 8, 0}}},
      {"names equal once stored", {{"bill_no", FieldType::Numeric, 8, 0}, {"BILL_NO", FieldType::Numeric, 8, 0}}},
      {"names equal once cut to 10", {{"SESSION_NO1", FieldType::Numeric, 8, 0}, {"SESSION_NO2", FieldType::Numeric, 8, 0}}},
      {"N too wide", {{"TOTAL", FieldType::Numeric, 21, 2}}},
      {"decimals leave no digit", {{"TOTAL", FieldType::Numeric, 4, 3}}},
      {"decimals on C", {{"NOTE", FieldType::Character, 10, 2}}},
      {"empty C", {{"NOTE", FieldType::Character, 0, 0}}},
      {"D not 8", {{"DATE", FieldType::Date, 6, 0}}},
      {"L not 1", {{"FLAG", FieldType::Logical, 2, 0}}},
      {"M not 10", {{"NOTES", FieldType::Memo, 4, 0}}},
      {"record over 65535 bytes", {{"A", FieldType::Character, 40000, 0}, {"B", FieldType::Character, 40000, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(xb::TableWriter(dir_ / "BAD.DBF", c.fields), xb::XBaseError) << c.why;
  }
  EXPECT_TRUE(Entries(dir_).empty());
}

TEST_F(TableWriterTest, MisuseIsAnError) {
  xb::TableWriter w(dir_ / "TAX0317.DBF", {{"TAX_NO", FieldType::Numeric, 2, 0}});
  xb::RecordBuffer other(nullptr, 7);
  EXPECT_THROW(w.Append(other), xb::XBaseError);  // a record of another layout
  EXPECT_THROW(w.SetUpdateDate(Date::FromYmd(1899, 12, 31)), xb::XBaseError);
  w.Append(w.NewRecord());
  w.Finish();
  EXPECT_THROW(w.Append(w.NewRecord()), xb::XBaseError);
  EXPECT_THROW(w.Finish(), xb::XBaseError);
  // A second writer of the same name finds the finished table.
  EXPECT_THROW(xb::TableWriter(dir_ / "TAX0317.DBF", {{"TAX_NO", FieldType::Numeric, 2, 0}}), xb::XBaseError);
}

TEST_F(TableWriterTest, MissingFolderIsAnError) {
  EXPECT_THROW(xb::TableWriter(dir_ / "nowhere" / "SLS0317.DBF", Fields()), xb::XBaseError);
}

}  // namespace
