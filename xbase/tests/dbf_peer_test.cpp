// Files the engine writes must read the same in the Debian Python DBF libraries, and files they
// write must read the same here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/process.h"
#include "testsupport/temp_folder.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;
using xb::Date;
using xb::FieldType;
using xb::OpenMode;
using xb::Table;

class DbfPeerTest : public ::testing::Test {
 protected:
  // Runs `script` with the system Python (where the Debian packages live) and returns its
  // standard output split into lines; a non-zero exit fails the test.
  std::vector<std::string> Python(const std::string& script, const fs::path& arg) {
    const orv::testsupport::ProcessResult r = orv::testsupport::RunPythonCode(script, {arg.string()});
    EXPECT_TRUE(orv::testsupport::Succeeded(r));
    return r.Lines();
  }

  orv::testsupport::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

// dbfread: one JSON list per live row in field order, then "deleted", then the deleted rows.
constexpr const char* kDbfreadDump = R"(
import json, sys, dbfread
t = dbfread.DBF(sys.argv[1])
print(json.dumps([[f.name, f.type, f.length, f.decimal_count] for f in t.fields]))
for r in t:
    print(json.dumps(list(r.values()), default=str, ensure_ascii=False))
print("deleted")
for r in t.deleted:
    print(json.dumps(list(r.values()), default=str, ensure_ascii=False))
)";

TEST_F(DbfPeerTest, DbfreadReadsWhatTheEngineWrites) {
  const fs::path p = dir_ / "sls0317.dbf";
  Table::Create(p, {{"NAME", FieldType::Character, 12},
                    {"NOTE", FieldType::Character, 300},
                    {"TOTAL", FieldType::Numeric, 10, 2},
                    {"QTY", FieldType::Numeric, 5},
                    {"DAY", FieldType::Date, 8},
                    {"PAID", FieldType::Logical, 1},
                    {"REMARK", FieldType::Memo, 10}});
  {
    auto t = Table::Open(p, OpenMode::Shared);
    auto add = [&](const char* name, const std::string& note, double total, int qty, Date day, bool paid,
                   bool deleted) {
      auto r = t->NewRecord();
      r.SetText(0, name, t->codec());
      r.SetText(1, note, t->codec());
      r.SetNumber(2, total);
      r.SetInteger(3, qty);
      r.SetDate(4, day);
      r.SetLogical(5, paid);
      r.SetDeleted(deleted);
      t->Append(r);
    };
    add("Caf\xC3\xA9 \xE2\x82\xAC", std::string(299, 'y') + "z", 12.5, 3, Date::FromYmd(2017, 3, 15), true,
        false);
    add("gone", "", -1.25, -7, Date::FromYmd(2020, 2, 29), false, true);
    auto blank = t->NewRecord();
    blank.SetText(0, "blank", t->codec());
    t->Append(blank);
    add("\xC3\x9C"
        "ber",
        "short", -0.5, 0, Date::FromYmd(1999, 12, 31), false, false);
    t->MarkDeleted(4);
    t->MarkDeleted(4, false);
  }
  const std::vector<std::string> lines = Python(kDbfreadDump, p);
  const std::string longNote = std::string(299, 'y') + "z";
  const std::vector<std::string> expected = {
      R"([["NAME", "C", 12, 0], ["NOTE", "C", 300, 0], ["TOTAL", "N", 10, 2], ["QTY", "N", 5, 0], )"
      R"(["DAY", "D", 8, 0], ["PAID", "L", 1, 0], ["REMARK", "M", 10, 0]])",
      "[\"Caf\xC3\xA9 \xE2\x82\xAC\", \"" + longNote + "\", 12.5, 3, \"2017-03-15\", true, null]",
      R"(["blank", "", null, null, null, null, null])",
      "[\"\xC3\x9C"
      "ber\", \"short\", -0.5, 0, \"1999-12-31\", false, null]",
      "deleted",
      R"(["gone", "", -1.25, -7, "2020-02-29", false, null])",
  };
  EXPECT_EQ(lines, expected);
}

// python3-dbf writes a dBASE III table with a memo file and deleted rows; the engine must read
// it as written, memo texts included, and its pack must keep them readable for dbfread.
TEST_F(DbfPeerTest, EngineReadsWhatPythonDbfWritesAndPacksItCompatibly) {
  const fs::path p = dir_ / "peer.dbf";
  const std::vector<std::string> made = Python(R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'NAME C(20); QTY N(8,2); CNT N(4,0); DAY D; OK L; NOTE M', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Caf\u00e9', 12.5, 4, datetime.date(2017, 3, 15), True, 'first memo \u00e9\r\nsecond line'))
t.append(('Bob', -3.25, -12, None, False, ''))
t.append(('Del', 1, 1, datetime.date(2020, 1, 1), None, 'deleted memo'))
t.append(('Long', 0.01, 0, datetime.date(1999, 12, 31), True, 'x' * 1500))
dbf.delete(t[2])
t.close()
print(t.version if hasattr(t, 'version') else 'ok')
)",
                                               p);
  ASSERT_FALSE(made.empty());
  struct Row {
    bool deleted;
    std::string name;
    std::optional<double> qty;
    std::optional<int64_t> cnt;
    std::string day;  // DTOS or "" for blank
    bool ok;
    std::string note;
  };
  const std::vector<Row> expected = {
      {false, "Caf\xC3\xA9", 12.5, 4, "20170315", true, "first memo \xC3\xA9\r\nsecond line"},
      {false, "Bob", -3.25, -12, "", false, ""},
      {true, "Del", 1.0, 1, "20200101", false, "deleted memo"},
      {false, "Long", 0.01, 0, "19991231", true, std::string(1500, 'x')},
  };
  auto check = [&](Table& t, const std::vector<Row>& rows) {
    ASSERT_EQ(t.RecordCount(), rows.size());
    const auto& f = t.fields();
    ASSERT_EQ(f.size(), 6u);
    for (uint32_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].name);
      const uint8_t* rec = t.ReadRecord(i + 1);
      EXPECT_EQ(t.IsDeleted(i + 1), rows[i].deleted);
      EXPECT_EQ(xb::GetTrimmedText(rec, f[0], t.codec()), rows[i].name);
      EXPECT_EQ(xb::GetNumber(rec, f[1]), rows[i].qty);
      EXPECT_EQ(xb::GetInteger(rec, f[2]), rows[i].cnt);
      auto day = xb::GetDate(rec, f[3]);
      EXPECT_EQ(day ? day->ToDtos() : "", rows[i].day);
      EXPECT_EQ(xb::GetLogical(rec, f[4]), rows[i].ok);
      EXPECT_EQ(t.ReadMemo(rec, f[5]), rows[i].note);
    }
  };
  {
    auto t = Table::Open(dir_ / "PEER.DBF", OpenMode::ReadOnly);
    EXPECT_EQ(t->codec().codePage(), "WINDOWS-1252");
    check(*t, expected);
    EXPECT_EQ(t->LiveCount(), 3u);
  }
  {
    auto t = Table::Open(p, OpenMode::Exclusive);
    t->Pack();
    check(*t, {expected[0], expected[1], expected[3]});
  }
  const std::vector<std::string> lines = Python(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1])
for r in t:
    print(r['NAME'], len(r['NOTE'] or ''), (r['NOTE'] or '')[:10].replace('\r\n', '|'))
print(len(list(t.deleted)))
)",
                                                p);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Caf\xC3\xA9 25 first memo", "Bob 0 ", "Long 1500 xxxxxxxxxx", "0"}));
}

// A full disk (here a file-size limit) in the middle of an append: the table must be left byte for
// byte as it was, so dbfread, which reads rows up to the end mark rather than the header's count,
// sees no phantom row; the message says the row was not added; the next append works.
TEST_F(DbfPeerTest, AnAppendCutShortByAFullDiskLeavesTheTableAsItWas) {
  const std::string rowsOnly = R"(
import sys, dbfread
for r in dbfread.DBF(sys.argv[1]):
    print(r['NAME'], r['QTY'])
)";
  const fs::path p = dir_ / "full.dbf";
  Table::Create(p, {{"NAME", FieldType::Character, 40}, {"QTY", FieldType::Numeric, 5}});
  auto append = [](Table& t, const char* name, int qty) {
    auto r = t.NewRecord();
    r.SetText(0, name, t.codec());
    r.SetInteger(1, qty);
    t.Append(r);
  };
  int recordLength = 0;
  {
    auto t = Table::Open(p, OpenMode::Shared);
    append(*t, "first", 1);
    append(*t, "second", 2);
    recordLength = t->recordLength();
  }
  const std::string before = orv::testsupport::ReadFileBytes(p);
  const unsigned long size = before.size();
  // The limit leaves room for nothing, for half the row, and for the row without its end mark.
  for (const unsigned long limit : {size, size + recordLength / 2, size + recordLength - 1}) {
    SCOPED_TRACE(limit);
    const int status = orv::testsupport::RunUnderFileSizeLimit(limit, [&] {
      auto t = Table::Open(p, OpenMode::Shared);
      try {
        append(*t, "phantom", 3);
      } catch (const xb::XBaseError& e) {
        return std::string(e.what()).find("the row was not added and the table is as it was") != std::string::npos ? 0 : 2;
      }
      return 1;
    });
    EXPECT_EQ(status, 0) << "1: the append did not fail; 2: its message does not say the table is as it was";
    EXPECT_EQ(orv::testsupport::ReadFileBytes(p), before);
    EXPECT_EQ(Python(rowsOnly, p), (std::vector<std::string>{"first 1", "second 2"}));
  }
  {
    auto t = Table::Open(p, OpenMode::Shared);
    append(*t, "third", 3);
  }
  EXPECT_EQ(Python(rowsOnly, p), (std::vector<std::string>{"first 1", "second 2", "third 3"}));
}

// A table python3-dbf writes in Windows-1256 carries language byte 0x7E; the engine reads the
// Arabic text through it and dbfread reads the engine's own 1256 table the same way.
TEST_F(DbfPeerTest, Windows1256ThroughTheLanguageByteBothWays) {
  const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
  const fs::path theirs = dir_ / "ar.dbf";
  Python(R"(
import sys, dbf
t = dbf.Table(sys.argv[1], 'NAME C(10)', dbf_type='db3', codepage='cp1256')
t.open(dbf.READ_WRITE)
t.append(('\u0645\u0631\u062d\u0628\u0627',))
t.close()
)",
         theirs);
  auto t = Table::Open(theirs, OpenMode::ReadOnly);
  EXPECT_EQ(t->codec().codePage(), "WINDOWS-1256");
  EXPECT_EQ(xb::GetTrimmedText(t->ReadRecord(1), t->fields()[0], t->codec()), arabic);

  const fs::path ours = dir_ / "OURS.DBF";
  xb::Options options;
  options.defaultCodePage = "WINDOWS-1256";
  Table::Create(ours, {{"NAME", FieldType::Character, 10}}, options);
  {
    auto w = Table::Open(ours, OpenMode::Shared, options);
    auto r = w->NewRecord();
    r.SetText(0, arabic, w->codec());
    w->Append(r);
  }
  EXPECT_EQ(Python(R"(
import sys, dbfread
for r in dbfread.DBF(sys.argv[1]): print(r['NAME'])
)",
                   ours),
            std::vector<std::string>{arabic});
}

}  // namespace
