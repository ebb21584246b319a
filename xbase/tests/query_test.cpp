/*
 * Checks xb::Query against a plain walk of every record over a 3000-row table that each test's
 * fixture builds afresh in a temporary folder. BruteForce compiles the expression itself and keeps
 * live rows it matches, and Rows drains a query through First, Eof and Next. The two lists must
 * agree with the index on BILL_NO attached and detached. The rest covers deleted rows, navigation
 * past either end, refused expressions, typed getters, expressions built from Terms, numbers
 * written by hand and 32-bit overflow.
 */
#include "xbase/query.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "testsupport/temp_folder.h"
#include "xbase/builder.h"
#include "xbase/error.h"
#include "xbase/ntx.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;
using xb::Date;
using xb::FieldType;

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "SLS0317.DBF";
    xb::Table::Create(path_, {{"SESSION_NO", FieldType::Numeric, 6, 0},
                              {"BILL_NO", FieldType::Numeric, 8, 0},
                              {"PAY_TYPE", FieldType::Numeric, 2, 0},
                              {"TOTAL", FieldType::Numeric, 10, 2},
                              {"DATE", FieldType::Date, 8, 0},
                              {"NOTE", FieldType::Character, 12, 0}});
    table_ = xb::Table::Open(path_, xb::OpenMode::Shared);
    // A fixed seed, so pay types and totals are the same on every run and a failing case can be
    // reproduced.
    std::mt19937 rng(11);
    // 3000 checks over 50 sessions; bill numbers repeat every 1000 rows so that an index
    // lookup has several candidates; every 17th row is marked deleted.
    for (int i = 0; i < 3000; ++i) {
      xb::RecordBuffer r = table_->NewRecord();
      // Sixty rows per session, so sessions run 100 to 149; for example rows 60 to 119 all belong
      // to session 101.
      r.SetInteger(0, 100 + i / 60);
      // Bill numbers 1 to 1000 occur three times, so bill 98 sits in rows 97, 1097 and 2097.
      r.SetInteger(1, 1 + i % 1000);
      r.SetInteger(2, static_cast<int>(rng() % 7));
      // Row 97 falls here, which is why the getter test finds its TOTAL blank.
      if (i % 97 == 0) r.SetBlank(3);
      else r.SetNumber(3, (i % 13 == 0) ? 0.0 : static_cast<double>(rng() % 100000) / 100.0);
      // A row with i % 101 == 0 keeps a blank date; otherwise the date moves one day every 120
      // rows, so row 97 is 1 March.
      if (i % 101 != 0) r.SetDate(4, Date{Date::FromYmd(2017, 3, 1).jdn + i / 120});
      // Odd rows get "Delivery", so row 97 reads "Delivery" padded to the field's 12 bytes.
      r.SetText(5, i % 2 ? "Delivery" : "Hall", table_->codec());
      r.SetDeleted(i % 17 == 0);
      table_->Append(r);
    }
  }
  void TearDown() override {
    table_.reset();
  }

  // Record numbers a plain walk of every record selects with `expression`.
  std::vector<uint32_t> BruteForce(const std::string& expression) {
    auto e = xb::Expression::Compile(expression, table_->fields(), table_->codec(), table_->options());
    std::vector<uint32_t> out;
    for (uint32_t r = 1; r <= table_->RecordCount(); ++r) {
      const uint8_t* rec = table_->ReadRecord(r);
      // A leading '*' marks a deleted row, which a Query is expected to skip as well.
      if (rec[0] != '*' && e.Matches(rec)) out.push_back(r);
    }
    return out;
  }

  static std::vector<uint32_t> Rows(xb::Query& q) {
    std::vector<uint32_t> out;
    for (q.First(); !q.Eof(); q.Next()) out.push_back(q.RecNo());
    return out;
  }

  orv::testsupport::TempFolder folder_;
  // dir_ reads folder_, so folder_ must stay declared above it for it to be constructed first.
  const fs::path dir_ = folder_.path();
  fs::path path_;
  std::unique_ptr<xb::Table> table_;
};

TEST_F(QueryTest, ResultEqualsAWalkOfEveryRecordWithAndWithoutIndex) {
  struct Case {
    std::string expression;
    bool indexable;  // an index on BILL_NO can narrow it
  } cases[] = {
      {"BILL_NO = 17", true},
      {"BILL_NO = 17 AND PAY_TYPE <> 4", true},
      {"BILL_NO >= 990", true},
      {"BILL_NO > 10 AND BILL_NO <= 20 AND NOT (TOTAL = 0)", true},
      {"20 >= BILL_NO .AND. BILL_NO > 10", true},
      {"BILL_NO = 17 OR BILL_NO = 18", false},
      {"NOT (BILL_NO = 17)", false},
      {"BILL_NO = 5000", true},
      {"SESSION_NO >= 110 AND SESSION_NO <= 120 AND NOT (TOTAL = 0) AND "
       "NOT (PAY_TYPE = 4 OR PAY_TYPE = 5 OR PAY_TYPE = 0)",
       false},
      {"DATE >= CTOD(\"05/03/2017\") AND DATE <= CTOD(\"10/03/2017\")", false},
      {"EMPTY(DATE)", false},
      {"TOTAL = 0", false},
      {"NOTE = \"Hall\"", false},
  };
  // The index is built once; each case detaches it for a full scan, then attaches a freshly opened
  // copy.
  ASSERT_TRUE(xb::NtxIndex::Create(*table_, "BILL_NO", dir_ / "SLS0317.NTX"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const std::vector<uint32_t> expected = BruteForce(c.expression);
    table_->DetachIndexes();
    xb::Query scan(*table_, c.expression);
    EXPECT_FALSE(scan.usedIndex());
    EXPECT_EQ(Rows(scan), expected);
    EXPECT_EQ(scan.Count(), expected.size());

    table_->AttachIndex(xb::NtxIndex::Open(dir_ / "SLS0317.NTX", *table_));
    xb::Query indexed(*table_, c.expression);
    // OR and NOT are expected to fall back to a scan, while an AND chain with a BILL_NO bound, on
    // either side of the comparison, uses the index.
    EXPECT_EQ(indexed.usedIndex(), c.indexable);
    EXPECT_EQ(Rows(indexed), expected);
  }
}

TEST_F(QueryTest, DeletedRowsAreNeverSelected) {
  xb::Query all(*table_, "");
  // With an empty expression every live row is selected, so the count equals LiveCount and is
  // below RecordCount, because some rows are deleted.
  EXPECT_EQ(all.Count(), table_->LiveCount());
  EXPECT_LT(all.Count(), table_->RecordCount());
  for (all.First(); !all.Eof(); all.Next()) EXPECT_NE(all.Record()[0], '*');
  xb::Query deleted(*table_, "DELETED()");
  EXPECT_EQ(deleted.Count(), 0u);
}

TEST_F(QueryTest, NavigationFirstLastNextPrior) {
  // The query is already on its first row after construction, without a call to First.
  xb::Query q(*table_, "SESSION_NO = 101");
  const std::vector<uint32_t> rows = BruteForce("SESSION_NO = 101");
  // Session 101 covers records 61 to 120, less the deleted ones (69, 86, 103, 120), so well over
  // two rows.
  ASSERT_GT(rows.size(), 2u);
  EXPECT_FALSE(q.Eof());
  EXPECT_EQ(q.RecNo(), rows.front());
  q.Last();
  EXPECT_EQ(q.RecNo(), rows.back());
  q.Prior();
  EXPECT_EQ(q.RecNo(), rows[rows.size() - 2]);
  q.Next();
  // The first Next returns to the last row and the second moves past it, so there is no current
  // row and RecNo throws.
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_THROW(q.RecNo(), xb::XBaseError);
  q.First();
  q.Prior();
  EXPECT_TRUE(q.Bof());

  // No row has session 1, so the empty result is at Eof and at Bof at once, and getters have no
  // row to read.
  xb::Query none(*table_, "SESSION_NO = 1");
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_TRUE(none.Eof());
  EXPECT_TRUE(none.Bof());
  EXPECT_THROW(none.GetInt32("BILL_NO"), xb::XBaseError);
}

TEST_F(QueryTest, MalformedOrNonLogicalExpressionIsAnErrorNeverAllRows) {
  for (const char* bad : {"SESSION_NO >=", "BILL = 3", "(PAY_TYPE = 1", "TOTAL + 1", "NOTE = 5",
                          "PAY_TYPE = 1 OR"}) {
    SCOPED_TRACE(bad);
    try {
      xb::Query q(*table_, bad);
      FAIL() << "accepted, " << q.Count() << " rows";
    } catch (const xb::ExpressionError& e) {
      // rfind at position 0 tests that the message begins with the prefix followed by the rejected
      // text.
      EXPECT_EQ(std::string(e.what()).rfind(std::string("Invalid Query Expression ") + bad, 0), 0u) << e.what();
    }
  }
}

TEST_F(QueryTest, TypedGettersOfTheCurrentRow) {
  // Only row 97 has both bill 98 and session 101, so exactly one row matches and its date is the
  // first day.
  xb::Query q(*table_, "BILL_NO = 98 AND SESSION_NO = 101");
  ASSERT_EQ(q.Count(), 1u);
  // The field name is matched regardless of case.
  EXPECT_EQ(q.GetInt32("bill_no"), 98);
  EXPECT_EQ(q.GetInt32("SESSION_NO"), 101);
  EXPECT_EQ(q.GetTrimString("NOTE"), "Delivery");
  EXPECT_EQ(q.GetString("NOTE"), "Delivery    ");
  EXPECT_EQ(q.GetDate("DATE"), Date{Date::FromYmd(2017, 3, 1).jdn + 97 / 120});
  EXPECT_THROW(q.GetDouble("NO_SUCH"), xb::XBaseError);

  // Row 97 (1-based 98) has a blank TOTAL.
  xb::Query nulls(*table_, "BILL_NO = 98 AND SESSION_NO = 101 AND TOTAL = 0");
  ASSERT_EQ(nulls.Count(), 1u);  // a blank number compares as 0
  // The blank field compared as 0 in the filter, but the getter reports it as absent rather than
  // as 0.
  EXPECT_EQ(nulls.GetDouble("TOTAL"), std::nullopt);
}

TEST_F(QueryTest, BuiltExpressionsSelectWhatTheyPromise) {
  using xb::Term;
  const Term session = Term::Field("SESSION_NO");
  // The negated AnyOf must select the same rows as three <> tests, and the date comparison the
  // same rows as DTOS text compared with "20170305".
  const Term text = (session >= Term::Int(110) && session <= Term::Int(111)) &&
                    !Term::AnyOf(Term::Field("PAY_TYPE"), {0, 4, 5}) &&
                    Term::Field("DATE") >= Term::DateValue(Date::FromYmd(2017, 3, 5));
  xb::Query q(*table_, text.text());
  EXPECT_EQ(Rows(q), BruteForce("SESSION_NO >= 110 AND SESSION_NO <= 111 AND PAY_TYPE <> 0 AND PAY_TYPE <> 4 "
                                "AND PAY_TYPE <> 5 AND DTOS(DATE) >= \"20170305\""));
  EXPECT_GT(q.Count(), 0u);
}

// Numbers as other writers leave them (leading zeros, signs, stray blanks and bytes), in a table
// wide enough to take several read blocks, selected as ParseNumeric reads the text.
TEST_F(QueryTest, ScanReadsHandWrittenNumbersAcrossBlocks) {
  const fs::path p = dir_ / "HAND.DBF";
  xb::Table::Create(p, {{"AMOUNT", FieldType::Numeric, 10, 2},
                        {"SESSION", FieldType::Numeric, 6, 0},
                        {"PAD", FieldType::Character, 250, 0}});
  auto t = xb::Table::Open(p, xb::OpenMode::Shared);
  const char* amounts[] = {"    123.45", "0000012.50", "     -5.00", "          ", "    12 .45", "       .50",
                           "      1.00", "   1,000.0", "     -0.00", "   7777.77", "      2.5 ", "  -  12.00"};
  const char* sessions[] = {"     3", "000004", "    -3", "      ", "  1 2 ", "    12", "     5", "   x 5"};
  // Each record is 1 + 10 + 6 + 250 = 267 bytes, so 2400 rows come to about 640,800 bytes.
  const int rows = 2400;  // about 640 KB
  for (int i = 0; i < rows; ++i) {
    xb::RecordBuffer r = t->NewRecord();
    // Raw bytes go in after the one-byte deletion flag: AMOUNT fills offsets 1 to 10 and SESSION
    // fills 11 to 16.
    std::memcpy(r.mutable_data() + 1, amounts[i % 12], 10);
    std::memcpy(r.mutable_data() + 11, sessions[i % 8], 6);
    r.SetDeleted(i % 7 == 3);
    t->Append(r);
  }
  auto value = [](const char* text, int len) {
    double v = 0;
    // Text that ParseNumeric refuses counts as 0 in the expected rows.
    return xb::ParseNumeric(text, len, &v) == xb::NumParse::Ok ? v : 0.0;
  };
  struct Case {
    std::string expression;
    bool (*want)(double amount, double session);
  } cases[] = {
      {"AMOUNT > 1 AND SESSION >= 3", [](double a, double s) { return a > 1 && s >= 3; }},
      {"AMOUNT <> 0", [](double a, double) { return a != 0; }},
      {"SESSION < 4 OR AMOUNT = -5", [](double a, double s) { return s < 4 || a == -5; }},
      {"AMOUNT >= 0.5 AND AMOUNT <= 12.5 AND SESSION <> 12", [](double a, double s) { return a >= 0.5 && a <= 12.5 && s != 12; }},
      {"NOT (SESSION = 3 OR SESSION = 4) AND AMOUNT < 100", [](double a, double s) { return s != 3 && s != 4 && a < 100; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    std::vector<uint32_t> expected;
    for (int i = 0; i < rows; ++i)
      if (i % 7 != 3 && c.want(value(amounts[i % 12], 10), value(sessions[i % 8], 6)))
        expected.push_back(static_cast<uint32_t>(i + 1));
    xb::Query q(*t, c.expression);
    EXPECT_FALSE(q.usedIndex());
    EXPECT_EQ(Rows(q), expected);
    // Every case selects something, so an empty result cannot pass by matching an empty
    // expectation.
    EXPECT_FALSE(expected.empty());
  }
}

TEST_F(QueryTest, GetInt32RefusesValuesThatDoNotFit) {
  const fs::path p = dir_ / "BIG.DBF";
  xb::Table::Create(p, {{"N", FieldType::Numeric, 12, 0}});
  auto t = xb::Table::Open(p, xb::OpenMode::Shared);
  xb::RecordBuffer r = t->NewRecord();
  // 3000000000 is above the 32-bit limit of 2147483647, so GetInt32 must throw while GetDouble
  // still returns the whole value.
  r.SetInteger(0, 3000000000LL);
  t->Append(r);
  xb::Query q(*t, "");
  EXPECT_THROW(q.GetInt32("N"), xb::XBaseError);
  EXPECT_EQ(q.GetDouble("N"), 3000000000.0);
}

}  // namespace
