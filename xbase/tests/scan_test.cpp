#include "xbase/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

#include "testsupport/temp_folder.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;
using xb::Date;
using xb::FieldType;

// Writes `text` right-aligned over field `field` of `rec` (no check of the text).
void PutRaw(xb::RecordBuffer& rec, int field, const std::string& text) {
  const xb::FieldDef& f = rec.fields()[static_cast<size_t>(field)];
  ASSERT_LE(text.size(), static_cast<size_t>(f.length));
  uint8_t* at = rec.mutable_data() + f.offset;
  std::memset(at, ' ', static_cast<size_t>(f.length));
  std::memcpy(at + f.length - static_cast<int>(text.size()), text.data(), text.size());
}

class ScanTest : public ::testing::Test {
 protected:
  // A sales-like table of `rows` rows, more than one read chunk at 12000: sessions, pay types,
  // totals (some blank, some zero), dates (some blank), every 17th row marked deleted.
  std::unique_ptr<xb::Table> MakeTable(const std::string& name, int rows) {
    const fs::path path = dir_ / name;
    xb::Table::Create(path, {{"SESSION_NO", FieldType::Numeric, 6, 0},
                             {"BILL_NO", FieldType::Numeric, 8, 0},
                             {"PAY_TYPE", FieldType::Numeric, 2, 0},
                             {"TOTAL", FieldType::Numeric, 10, 2},
                             {"DATE", FieldType::Date, 8, 0},
                             {"BIG", FieldType::Numeric, 12, 0}});
    auto t = xb::Table::Open(path, xb::OpenMode::Shared);
    std::mt19937 rng(5);
    for (int i = 0; i < rows; ++i) {
      xb::RecordBuffer r = t->NewRecord();
      r.SetInteger(0, 100 + i / 60);
      r.SetInteger(1, 1 + i);
      r.SetInteger(2, static_cast<int>(rng() % 7));
      if (i % 97 == 0) r.SetBlank(3);
      else r.SetNumber(3, (i % 13 == 0) ? 0.0 : static_cast<double>(rng() % 100000) / 100.0);
      if (i % 101 != 0) r.SetDate(4, Date{Date::FromYmd(2017, 3, 1).jdn + i / 120});
      r.SetInteger(5, i);
      r.SetDeleted(i % 17 == 0);
      t->Append(r);
    }
    return t;
  }

  // The live rows Expression::Matches selects, one record at a time ("" selects all).
  static std::vector<uint32_t> OneByOne(xb::Table& t, const std::string& expression) {
    std::optional<xb::Expression> e;
    if (!expression.empty()) e = xb::Expression::Compile(expression, t.fields(), t.codec(), t.options());
    std::vector<uint32_t> out;
    for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
      const uint8_t* rec = t.ReadRecord(r);
      if (rec[0] != '*' && (!e || e->Matches(rec))) out.push_back(r);
    }
    return out;
  }

  // Selects with `expression` and checks every row's bytes against a record read; returns the
  // record numbers.
  static std::vector<uint32_t> Scan(xb::Scanner& scanner, xb::Table& t, const std::string& expression,
                                    const xb::FieldCheck* check = nullptr) {
    std::optional<xb::Expression> e;
    if (!expression.empty()) e = xb::Expression::Compile(expression, t.fields(), t.codec(), t.options());
    scanner.Select(t, e ? &*e : nullptr, check);
    std::vector<uint32_t> out;
    const size_t length = static_cast<size_t>(t.recordLength());
    for (uint32_t i = 0; i < scanner.Count(); ++i) {
      out.push_back(scanner.RecNo(i));
      EXPECT_EQ(std::memcmp(scanner.Record(i), t.ReadRecord(scanner.RecNo(i)), length), 0) << scanner.RecNo(i);
    }
    return out;
  }

  // The same through ForEach: each visited row's bytes checked against a record read.
  static std::vector<uint32_t> Visit(xb::Scanner& scanner, xb::Table& t, const std::string& expression) {
    std::optional<xb::Expression> e;
    if (!expression.empty()) e = xb::Expression::Compile(expression, t.fields(), t.codec(), t.options());
    std::vector<uint32_t> out;
    const size_t length = static_cast<size_t>(t.recordLength());
    std::vector<uint8_t> bytes;  // of every row visited, checked once the scan is over
    scanner.ForEach(t, e ? &*e : nullptr, nullptr, [&](uint32_t recno, const uint8_t* rec) {
      out.push_back(recno);
      bytes.insert(bytes.end(), rec, rec + length);
    });
    for (size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(std::memcmp(bytes.data() + i * length, t.ReadRecord(out[i]), length), 0) << out[i];
    return out;
  }

  orv::testsupport::TempFolder dir_;
};

TEST_F(ScanTest, SelectsWhatEachRecordTestedAloneSelectsAcrossChunksAndTables) {
  auto big = MakeTable("BIG.DBF", 12000);
  auto small = MakeTable("SMALL.DBF", 300);
  const std::vector<std::string> filters = {
      "",
      "SESSION_NO >= 150 AND SESSION_NO <= 170 AND NOT (TOTAL = 0) AND NOT (PAY_TYPE = 4 OR PAY_TYPE = 5 OR PAY_TYPE = 0)",
      "TOTAL > 500.25",
      "DATE >= STOD('20170315') AND DATE < STOD('20170401')",
      "EMPTY(DATE) .OR. YEAR(DATE) = 2017 .AND. BILL_NO > 5000",
      ".F.",
  };
  for (bool ahead : {false, true}) {
    xb::Scanner scanner;
    scanner.SetReadAhead(ahead);
    for (const std::string& f : filters) {
      SCOPED_TRACE(f + (ahead ? " (read ahead)" : ""));
      // The same scanner over a large table, then a small one: nothing of the first is left.
      for (xb::Table* t : {big.get(), small.get(), big.get()}) {
        EXPECT_EQ(Scan(scanner, *t, f), OneByOne(*t, f)) << t->path();
        EXPECT_TRUE(scanner.malformed().empty());
        EXPECT_EQ(Visit(scanner, *t, f), OneByOne(*t, f)) << t->path();
      }
    }
  }
}

// A table cut short while it is read (a till rewriting it): the rows of the chunks before the
// cut are handed out, then the scan throws what a read of the cut chunk throws, and the scanner
// reads the next table as usual; a visitor's own exception ends the scan the same way.
TEST_F(ScanTest, StopsAtACutChunkOrAVisitorsErrorWithOrWithoutReadAhead) {
  const int rows = 12000;
  const size_t chunkRows = 256 * 1024 / static_cast<size_t>(MakeTable("LENGTH.DBF", 1)->recordLength());
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead" : "one thread");
    auto t = MakeTable(ahead ? "CUT1.DBF" : "CUT0.DBF", rows);
    const std::vector<uint32_t> all = OneByOne(*t, "");
    auto whole = MakeTable(ahead ? "WHOLE1.DBF" : "WHOLE0.DBF", 300);
    // Cut inside the third chunk.
    const uintmax_t header = fs::file_size(t->path()) - size_t{rows} * static_cast<size_t>(t->recordLength()) - 1;
    fs::resize_file(t->path(), header + (2 * chunkRows + 10) * static_cast<size_t>(t->recordLength()));
    xb::Scanner scanner;
    scanner.SetReadAhead(ahead);
    std::vector<uint32_t> seen;
    try {
      scanner.ForEach(*t, nullptr, nullptr, [&](uint32_t recno, const uint8_t*) { seen.push_back(recno); });
      ADD_FAILURE() << "the cut table was read whole";
    } catch (const xb::XBaseError& e) {
      EXPECT_NE(std::string(e.what()).find("is truncated"), std::string::npos) << e.what();
    }
    const std::vector<uint32_t> before(all.begin(), std::find_if(all.begin(), all.end(), [&](uint32_t r) {
                                         return r > 2 * chunkRows;
                                       }));
    EXPECT_EQ(seen, before);
    EXPECT_THROW(scanner.Select(*t, nullptr), xb::XBaseError);
    EXPECT_EQ(Scan(scanner, *whole, ""), OneByOne(*whole, ""));

    // The visitor throws in the second chunk; the reader stops with it.
    auto intact = MakeTable(ahead ? "INTACT1.DBF" : "INTACT0.DBF", rows);
    int visits = 0;
    EXPECT_THROW(scanner.ForEach(*intact, nullptr, nullptr,
                                 [&](uint32_t recno, const uint8_t*) {
                                   ++visits;
                                   if (recno > chunkRows + 5) throw std::runtime_error("stop");
                                 }),
                 std::runtime_error);
    EXPECT_GT(visits, 0);
    EXPECT_EQ(Visit(scanner, *intact, "TOTAL > 10"), OneByOne(*intact, "TOTAL > 10"));
  }
}

TEST_F(ScanTest, RefusesAnExpressionThatIsNoCondition) {
  auto t = MakeTable("T.DBF", 10);
  const xb::Expression e = xb::Expression::Compile("TOTAL + 1", t->fields(), t->codec());
  xb::Scanner scanner;
  EXPECT_THROW(scanner.Select(*t, &e), xb::ExpressionError);
}

// A row whose tested or checked field holds text the typed getters refuse is left out and
// listed; every other row is selected as before.
TEST_F(ScanTest, LeavesOutAndListsRowsWithMalformedNumbersAndDates) {
  struct Case {
    const char* what;
    std::string filter;
    int field;  // damaged
    std::string text;
    bool checked;  // the damaged field is in the FieldCheck (not tested by the filter)
    bool deleted;  // the damaged row is marked deleted: neither selected nor listed
  };
  const std::vector<Case> cases = {
      {"letters in a tested total", "TOTAL > 1", 3, "abc.de", false, false},
      {"stars in a tested total", "NOT (TOTAL = 0)", 3, "**********", false, false},
      {"letters in a tested session", "SESSION_NO >= 100 AND SESSION_NO <= 300", 0, "xx12", false, false},
      {"impossible tested date, compared as stored", "DATE >= STOD('20170301')", 4, "20171345", false, false},
      {"impossible tested date, read as a date", "EMPTY(DATE) .OR. YEAR(DATE) > 2000", 4, "20170230", false, false},
      {"two points in a checked total", "PAY_TYPE >= 0", 3, "1.2.3", true, false},
      {"letters in a checked date", "", 4, "2017O301", true, false},
      {"a checked integer past 32 bits", "", 5, "99999999999", true, false},
      {"malformed but deleted", "TOTAL > 1", 3, "abc.de", false, true},
  };
  auto t = MakeTable("DAMAGED.DBF", 12000);
  const uint32_t recno = 9001;  // in the second chunk
  xb::FieldCheck check;
  check.Add(t->fields()[3], xb::FieldCheck::Kind::Number);
  check.Add(t->fields()[4], xb::FieldCheck::Kind::Date);
  check.Add(t->fields()[5], xb::FieldCheck::Kind::Int32);
  check.Add(t->fields()[1], xb::FieldCheck::Kind::Number);  // a second value slot
  xb::Scanner scanner;
  scanner.SetReadAhead(true);  // the listing is the same with the reads on their own thread
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const xb::RecordBuffer intact = t->RecordFor(recno);
    ASSERT_NE(intact.data()[0], '*');
    // The row is one the filter selects while intact.
    const std::vector<uint32_t> before = OneByOne(*t, c.filter);
    ASSERT_NE(std::find(before.begin(), before.end(), recno), before.end());
    xb::RecordBuffer damaged = intact;
    PutRaw(damaged, c.field, c.text);
    damaged.SetDeleted(c.deleted);
    t->Write(recno, damaged);

    std::vector<uint32_t> expected = OneByOne(*t, c.filter);
    std::erase(expected, recno);
    EXPECT_EQ(Scan(scanner, *t, c.filter, c.checked ? &check : nullptr), expected);
    if (c.checked) {
      // The numbers the check read are kept beside the rows, each row's own past the row left out.
      ASSERT_EQ(check.values(), 2);
      for (uint32_t i = 0; i < scanner.Count(); ++i) {
        ASSERT_EQ(scanner.Values(i)[0], xb::GetNumber(scanner.Record(i), t->fields()[3]).value_or(0))
            << scanner.RecNo(i);
        ASSERT_EQ(scanner.Values(i)[1], scanner.RecNo(i)) << "BILL_NO";
      }
    } else if (scanner.Count() > 0) {
      EXPECT_EQ(scanner.Values(0), nullptr);
    }
    if (c.deleted) {
      EXPECT_TRUE(scanner.malformed().empty());
    } else {
      ASSERT_EQ(scanner.malformed().size(), 1u);
      const xb::MalformedRow& row = scanner.malformed()[0];
      EXPECT_EQ(row.recno, recno);
      ASSERT_TRUE(row.field);
      EXPECT_EQ(row.field->name, t->fields()[static_cast<size_t>(c.field)].name);
      EXPECT_EQ(row.text, c.text);
    }
    t->Write(recno, intact);
  }
}

// The check agrees with the typed getters on every text: the quick word test may only accept
// what they accept.
TEST(FieldCheck, RefusesExactlyWhatTheTypedReadsRefuse) {
  const xb::FieldDef money{"TOTAL", FieldType::Numeric, 10, 2, 1};
  const xb::FieldDef count{"BILL_NO", FieldType::Numeric, 8, 0, 1};
  const xb::FieldDef wide{"BIG", FieldType::Numeric, 12, 0, 1};
  const xb::FieldDef day{"DATE", FieldType::Date, 8, 0, 1};
  struct Case {
    const xb::FieldDef* field;
    xb::FieldCheck::Kind kind;
    std::string text;
    bool malformed;
  };
  using K = xb::FieldCheck::Kind;
  const std::vector<Case> cases = {
      {&money, K::Number, "    12.50", false},  {&money, K::Number, "", false},
      {&money, K::Number, "-12.50", false},     {&money, K::Number, "12.5", false},
      {&money, K::Number, "1e3", false},        {&money, K::Number, "abc.de", true},
      {&money, K::Number, "**********", true},  {&money, K::Number, "1.2.3", true},
      {&money, K::Number, "12 .50", true},      {&count, K::Int32, "12345678", false},
      {&count, K::Int32, "xx12", true},         {&count, K::Int32, "12-4", true},
      {&wide, K::Int32, "2147483647", false},   {&wide, K::Int32, "2147483648", true},
      {&wide, K::Int32, "-2147483648", false},  {&wide, K::Int32, "-2147483649", true},
      {&wide, K::Number, "99999999999", false}, {&day, K::Date, "20170301", false},
      {&day, K::Date, "", false},               {&day, K::Date, "00000000", false},
      {&day, K::Date, "20160229", false},       {&day, K::Date, "20170229", true},
      {&day, K::Date, "20171345", true},        {&day, K::Date, "2017O301", true},
      // Year 0000 is no year: the word test once took it for a date the typed read refuses.
      {&day, K::Date, "00000101", true},        {&day, K::Date, "00010101", false},
      {&day, K::Date, "99991231", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field->name + " \"" + c.text + "\"");
    std::vector<uint8_t> record(1 + static_cast<size_t>(c.field->length), ' ');
    std::memcpy(record.data() + 1 + c.field->length - c.text.size(), c.text.data(), c.text.size());
    bool refused = false;
    try {
      if (c.kind == K::Date) xb::GetDate(record.data(), *c.field);
      else if (c.kind == K::Number) xb::GetNumber(record.data(), *c.field);
      else {
        const auto v = xb::GetInteger(record.data(), *c.field).value_or(0);
        refused = v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max();
      }
    } catch (const xb::XBaseError&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.malformed) << "the typed read";
    xb::FieldCheck check;
    check.Add(*c.field, c.kind);
    EXPECT_EQ(check.FirstMalformed(record.data()) == c.field, c.malformed) << "the check";
    // A field at a time, the text in the middle of three rows of a block (the others well formed).
    std::vector<uint8_t> block;
    for (const std::string& text : {std::string("1"), c.text, std::string("2")}) {
      std::vector<uint8_t> row(record.size(), ' ');
      std::memcpy(row.data() + row.size() - text.size(), text.data(), text.size());
      if (c.kind == K::Date && text.size() == 1) std::memcpy(row.data() + 1, "20170301", 8);
      block.insert(block.end(), row.begin(), row.end());
    }
    const uint32_t rows[] = {7, 8, 9};  // the block's first row is record 7 of its table
    std::vector<double> kept(3);
    for (double* values : {static_cast<double*>(nullptr), kept.data()}) {
      uint8_t bad[3] = {9, 9, 9};
      check.CheckRows(block.data(), record.size(), rows, 3, 7, bad, c.kind == K::Number ? values : nullptr);
      EXPECT_EQ(bad[0], 0);
      EXPECT_EQ(bad[1], c.malformed ? 1 : 0) << "the check a field at a time";
      EXPECT_EQ(bad[2], 0);
    }
  }
}

}  // namespace
