// Criteria rows into the branch selection and the options: the selection table runs every
// query on a small branch table (and, for the documented examples, checks that the documented
// expression text selects the same branches); the options table covers flags, lists and the
// malformed or cut values that must be refused; the revenue centres get one table of the
// user's rights by row by kind of run.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/mem_dataset.h"
#include "reports/core/branch_selection.h"
#include "reports/filters/criteria.h"
#include "reports/core/report_options.h"
#include "reports/tests/report_harness.h"
#include "xbase/query.h"
#include "xbase/table.h"

namespace orv::reports {
namespace {

using Rows = std::vector<std::pair<QString, QString>>;

// The criteria table as the data module defines it, written through the criteria writer.
struct CriteriaTable {
  // The one dataset both CriteriaWriter and CriteriaRows work on: field 0 holds the criterion
  // name, field 1 its value.
  data::MemDataset rows;
  explicit CriteriaTable(const Rows& values) {
    // Both fields are sized by the limits the criteria table uses. The writer cases that cut a
    // long name to "A criterion name too" and a long value to kCriterionValueLimit characters
    // depend on these widths.
    rows.AddField(QStringLiteral("FilterName"), data::FieldType::String, kCriterionNameLimit);
    rows.AddField(QStringLiteral("Filter"), data::FieldType::String, kCriterionValueLimit);
    CriteriaWriter writer(rows);
    // Clear comes before any row is added; the writer test further down expects Clear to leave a
    // freshly built dataset active and with no records.
    writer.Clear();
    // Rows are added in the given order. Replace changes the first row of a name, so the order of
    // these pairs matters for those cases.
    for (const auto& [name, value] : values) writer.AddText(name, value);
  }
  // The rows as (name, value) pairs, in order.
  Rows All() {
    Rows out;
    // Field 0 and field 1 follow the order of the two AddField calls in the constructor.
    for (int row = 0; row < rows.RecordCount(); ++row)
      out.emplace_back(rows.ValueAt(row, 0).toString(), rows.ValueAt(row, 1).toString());
    return out;
  }
};

// ESTBCNFG.DBF with (EST_NO, CEN_NO) rows of the companies 1, 2 and 4.
class BranchTable {
 public:
  BranchTable() {
    path_ = dir_.path() / "ESTBCNFG.DBF";
    // The table is created with two numeric fields of width 4, then opened shared so the rows
    // below can be appended.
    xb::Table::Create(path_, {{"EST_NO", xb::FieldType::Numeric, 4}, {"CEN_NO", xb::FieldType::Numeric, 4}});
    auto t = xb::Table::Open(path_, xb::OpenMode::Shared);
    // Company 1 owns branches 1, 2 and 3, company 2 owns 4 and 6, and company 4 owns 5 and 7; no
    // branch belongs to company 3. The expected sets in the cases follow from this, e.g.
    // "Companies: 1,4" gives {1, 2, 3, 5, 7}.
    for (auto [est, cen] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 4}, {6, 2}, {7, 4}}) {
      xb::RecordBuffer r = t->NewRecord();
      r.SetInteger(0, est);
      r.SetInteger(1, cen);
      t->Append(r);
    }
  }
  // EST_NO of the rows `expression` selects.
  std::set<int> Select(const std::string& expression) const {
    // Each call opens the file read-only, so Select stays const and one table serves every case.
    auto t = xb::Table::Open(path_, xb::OpenMode::ReadOnly);
    // An absent term is passed as an empty expression; the cases expecting kAll rely on that
    // selecting every row.
    xb::Query q(*t, expression);
    std::set<int> out;
    // The set sorts the numbers and drops repeats, so the comparison ignores row order.
    for (q.First(); !q.Eof(); q.Next()) out.insert(*q.GetInt32("EST_NO"));
    return out;
  }

 private:
  testsupport::TempFolder dir_;
  std::filesystem::path path_;
};

// Every EST_NO in the branch table.
const std::set<int> kAll{1, 2, 3, 4, 5, 6, 7};

using store::AccessList;

// One row of the selection table. rows, documented and error have defaults, so a case may stop
// after the fields it needs.
struct SelectionCase {
  const char* what;
  Rows rows{};
  // When false (an export run), the cases expect the rights to be ignored and only the rows to
  // count.
  bool interactive;
  // AccessList::All stands for rights that were not loaded, None for empty rights, and Only for a
  // list of numbers, as the case names show.
  AccessList companiesAccess, branchesAccess;
  std::set<int> expected;
  const char* documented = nullptr;  // the documented expression for this case, when there is one
  const char* error = nullptr;       // a CriteriaError naming this text instead
};

TEST(BranchSelection, CriteriaAndRightsSelectTheBranches) {
  const AccessList all = AccessList::All(), none = AccessList::None();
  // Interactive runs keep only what both the rows and the rights allow. For example, rows "1,2"
  // with company rights {2} leave company 2, so branches {4, 6}. Empty company rows with rights
  // {1,4} give branches 1, 2, 3, 5 and 7, and branch rights {2,6,7} cut that to {2, 7}.
  const std::vector<SelectionCase> cases = {
      {"companies and branches", {{"Companies:", "1,4"}, {"Branches:", "3,5"}}, false, all, all, {3, 5},
       "((CEN_NO = 1) OR (CEN_NO = 4)) AND ((EST_NO = 3) OR (EST_NO = 5))"},
      {"one company and branches", {{"Companies:", "1"}, {"Branches:", "3,5"}}, false, all, all, {3},
       "((CEN_NO = 1)) AND ((EST_NO = 3) OR (EST_NO = 5))"},
      {"branches only", {{"Branches:", "3,5"}}, false, all, all, {3, 5}, "(EST_NO = 3) OR (EST_NO = 5)"},
      {"companies only", {{"Companies:", "1,4"}}, false, all, all, {1, 2, 3, 5, 7}, "((CEN_NO = 1) OR (CEN_NO = 4))"},
      {"both rows empty: every branch", {{"Companies:", ""}, {"Branches:", ""}}, false, all, all, kAll},
      {"no rows on an export run: every branch", {}, false, all, all, kAll},
      {"export run ignores the rights", {}, false, AccessList::Only({2}), AccessList::Only({3}), kAll},
      {"export run ignores empty rights", {{"Branches:", "3"}}, false, none, none, {3}},
      {"interactive, rows missing: the user's rights", {}, true, AccessList::Only({1}), AccessList::Only({1, 2, 4}), {1, 2}},
      {"interactive, rows empty: the user's rights", {{"Companies:", ""}, {"Branches:", ""}}, true,
       AccessList::Only({1, 4}), AccessList::Only({2, 6, 7}), {2, 7}},
      {"interactive, rights not loaded: the rows", {{"Companies:", "1,4"}, {"Branches:", "3,5"}}, true, all, all, {3, 5},
       "((CEN_NO = 1) OR (CEN_NO = 4)) AND ((EST_NO = 3) OR (EST_NO = 5))"},
      {"interactive, rights not loaded, no rows: every branch", {}, true, all, all, kAll},
      {"interactive, branch rights not loaded", {}, true, AccessList::Only({2}), all, {4, 6}},
      {"interactive, empty company rights: nothing", {}, true, none, all, {}},
      {"interactive, empty branch rights: nothing", {{"Companies:", "1"}}, true, all, none, {}},
      {"interactive, empty rights, rows empty: nothing", {{"Companies:", ""}, {"Branches:", ""}}, true, none, none, {}},
      {"interactive rows beyond the rights are cut", {{"Companies:", "1,2"}}, true, AccessList::Only({2}), all, {4, 6}},
      {"interactive rows wholly outside the rights: nothing", {{"Branches:", "5"}}, true, all, AccessList::Only({1, 2}), {}},
      {"malformed company list", {{"Companies:", "1,x"}}, false, all, all, {}, nullptr, "Companies:"},
      {"empty entry in a branch list", {{"Branches:", "3,,5"}}, false, all, all, {}, nullptr, "Branches:"},
      {"a sign is no part of a list", {{"Branches:", "-3"}}, false, all, all, {}, nullptr, "Branches:"},
      {"an expression is no list", {{"Companies:", "1) OR (1=1"}}, false, all, all, {}, nullptr, "Companies:"},
  };
  // Built once, because Select only reads the table.
  const BranchTable table;
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh criteria table, so the rows of one case never reach the next.
    CriteriaTable t(c.rows);
    const CriteriaRows rows(t.rows);
    // The same call serves the error path and the normal path. List gives nullopt for a missing
    // row and an empty vector for an empty row, and the cases expect different results for the
    // two.
    auto select = [&] {
      return BranchSelection({rows.List(kCritCompanies), rows.List(kCritBranches), c.interactive, c.companiesAccess,
                              c.branchesAccess});
    };
    // A refused case must throw CriteriaError, and its message must contain the criterion name
    // given in error.
    if (c.error) {
      try {
        select();
        ADD_FAILURE() << "no error";
      } catch (const CriteriaError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
      continue;
    }
    // nullopt means no restriction at all.
    const std::optional<xb::Term> query = select();
    EXPECT_EQ(table.Select(query ? query->text() : std::string()), c.expected) << (query ? query->text() : "(none)");
    // Only the selected rows are compared, not the text. The documented form may differ, e.g. the
    // extra parentheses in "((CEN_NO = 1)) AND ...".
    if (c.documented) {
      EXPECT_EQ(table.Select(c.documented), table.Select(query ? query->text() : std::string()));
    }
  }
}

TEST(CriteriaLists, ParseStrictlyAndRefuseACutList) {
  // Blanks around entries are allowed and a list of blanks gives an empty list. 2147483647 is
  // read, while 2147483648 and any sign, hex form, decimal point, blank or semicolon separator, or
  // empty entry is refused.
  EXPECT_EQ(ParseIdList("Items", "3,7,12"), (std::vector<int64_t>{3, 7, 12}));
  EXPECT_EQ(ParseIdList("Items", " 3 , 7 "), (std::vector<int64_t>{3, 7}));
  EXPECT_EQ(ParseIdList("Items", "2147483647"), (std::vector<int64_t>{2147483647}));
  EXPECT_TRUE(ParseIdList("Items", "   ").empty());
  for (const char* bad : {"3,", ",3", "3 7", "3;7", "2147483648", "0x1F", "3.5", "+3"})
    EXPECT_THROW(ParseIdList("Items", bad), CriteriaError) << bad;

  // A list longer than the value field is cut there by the criteria table: refused, whether
  // the cut fell inside an entry or not.
  QString longList;
  // Each entry is a three-digit number from 100 to 999 plus a comma, i.e. four characters,
  // repeated until the text reaches 600 characters, longer than the value field.
  for (int i = 0; longList.size() < 600; ++i) longList += QString::number(100 + i % 900) + u',';
  CriteriaTable t({{"Branches:", longList}});
  // The stored value comes back cut to exactly kCriterionValueLimit characters.
  EXPECT_EQ(CriteriaRows(t.rows).Value(kCritBranches)->size(), kCriterionValueLimit);
  try {
    CriteriaRows(t.rows).List(kCritBranches);
    ADD_FAILURE() << "a cut list was accepted";
  } catch (const CriteriaError& e) {
    EXPECT_NE(std::string(e.what()).find("Branches:"), std::string::npos) << e.what();
    // The message must name the criterion and the number 512.
    EXPECT_NE(std::string(e.what()).find("512"), std::string::npos) << e.what();
  }
  // One character less fits whole.
  EXPECT_NO_THROW(ParseIdList("Branches:", longList.left(kCriterionValueLimit - 1).section(u',', 0, -2)));
}

// A writer action and the full table it must leave behind.
struct WriterCase {
  const char* what;
  std::function<void(CriteriaWriter&)> write;
  Rows expected;  // every row afterwards, over the rows {"Date:", "old"}, {"Items", "1"}
};

TEST(CriteriaWriter, WritesTheFormsTheReaderReads) {
  // 600 characters, more than the value field holds, so both Replace and AddText must cut it.
  const QString longText(600, u'7');
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  const std::vector<WriterCase> cases = {
      {"a list: numbers joined by commas without blanks",
       [](CriteriaWriter& w) { w.AddList("Branches:", {3, 7, 2147483647}); },
       {{"Date:", "old"}, {"Items", "1"}, {"Branches:", "3,7,2147483647"}}},
      {"an empty list", [](CriteriaWriter& w) { w.AddList("Companies:", {}); },
       {{"Date:", "old"}, {"Items", "1"}, {"Companies:", ""}}},
      {"flags",
       [](CriteriaWriter& w) {
         // Flags are written as the texts "True" and "False", as the expected rows show.
         w.AddFlag("Details:", true);
         w.AddFlag("Zero checks:", false);
       },
       {{"Date:", "old"}, {"Items", "1"}, {"Details:", "True"}, {"Zero checks:", "False"}}},
      {"a long value and name are cut as the fields keep them",
       [&](CriteriaWriter& w) { w.AddText("A criterion name too long", longText); },
       {{"Date:", "old"}, {"Items", "1"}, {"A criterion name too", longText.left(kCriterionValueLimit)}}},
      {"a period", [&](CriteriaWriter& w) { w.AddPeriod(from, to); },
       {{"Date:", "old"}, {"Items", "1"}, {"Date:", "2016-11-01 - 2017-01-31"}}},
      {"replace: the first row of exactly that name",
       [](CriteriaWriter& w) {
         w.AddText("Items", "2");
         // Replace finds the first row named exactly "Items", which is the older one, and returns
         // true. The row just appended keeps "2".
         EXPECT_TRUE(w.Replace("Items", "3,4"));
       },
       {{"Date:", "old"}, {"Items", "3,4"}, {"Items", "2"}}},
      {"replace: a missing row changes nothing",
       [](CriteriaWriter& w) {
         // Names are matched case-sensitively, so "date:" misses "Date:". Both calls return false
         // and leave the rows as they were.
         EXPECT_FALSE(w.Replace("date:", "new"));
         EXPECT_FALSE(w.ReplacePeriod("Date2:", QDate(2016, 11, 1), QDate(2016, 11, 2)));
       },
       {{"Date:", "old"}, {"Items", "1"}}},
      {"replace a period, cut like any value",
       [&](CriteriaWriter& w) {
         // ReplacePeriod writes the same fixed form as AddPeriod.
         EXPECT_TRUE(w.ReplacePeriod("Date:", from, to));
         EXPECT_TRUE(w.Replace("Items", longText));
       },
       {{"Date:", "2016-11-01 - 2017-01-31"}, {"Items", longText.left(kCriterionValueLimit)}}},
      {"clear", [](CriteriaWriter& w) { w.Clear(); }, {}},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the same two rows, so the expected tables begin with them.
    CriteriaTable t({{"Date:", "old"}, {"Items", "1"}});
    CriteriaWriter writer(t.rows);
    c.write(writer);
    EXPECT_EQ(t.All(), c.expected);
  }

  // What the writer writes, the reader reads back.
  CriteriaTable t({});
  CriteriaWriter writer(t.rows);
  writer.AddList(kCritRevCenters, {2, 5});
  writer.AddList(kCritBranches, {});
  writer.AddFlag(kCritDetails, true);
  writer.AddFlag(kCritOpenSessions, false);
  const CriteriaRows rows(t.rows);
  EXPECT_EQ(rows.List(kCritRevCenters), (std::vector<int64_t>{2, 5}));
  // An empty list row reads as an empty vector and a missing row as nullopt; BranchSelection and
  // the options depend on that distinction.
  EXPECT_EQ(rows.List(kCritBranches), std::vector<int64_t>{});
  EXPECT_EQ(rows.List(kCritCompanies), std::nullopt);
  EXPECT_TRUE(rows.Flag(kCritDetails));
  EXPECT_FALSE(rows.Flag(kCritOpenSessions));

  // Clear makes a dataset that was never created ready for rows.
  data::MemDataset fresh;
  // The fields are added, but no rows are written before Clear.
  fresh.AddField(QStringLiteral("FilterName"), data::FieldType::String, kCriterionNameLimit);
  fresh.AddField(QStringLiteral("Filter"), data::FieldType::String, kCriterionValueLimit);
  CriteriaWriter(fresh).Clear();
  // After Clear the dataset must be active with zero records.
  EXPECT_TRUE(fresh.active());
  EXPECT_EQ(fresh.RecordCount(), 0);
}

// The cases use designated initialisers, which must follow the declaration order here. The
// defaults are exactly what a run with no rows must produce.
struct OptionsCase {
  const char* what;
  Rows rows{};
  bool interactive = false;
  // All stands for revenue-centre rights that were not loaded.
  AccessList revCentersAccess = AccessList::All();
  bool details = false, open = false, zero = false;
  const char* rcFilter = nullptr;  // expected RCFilter text; nullptr: none
  const char* discountFilter = nullptr;
  QString discountCommaText{};
  const char* couponFilter = nullptr;
  // The default equals previous.StartTime below, so a case without a "Start Time:" row expects the
  // earlier value to carry over.
  QString startTime = QStringLiteral("11:00 PM");  // the previous run's value stays unless a row says otherwise
  const char* error = nullptr;
};

TEST(ReportOptions, CriteriaRowsGiveTheOptions) {
  // The cases expect flag texts beginning with T or Y in either case ("t", "Y", "yes", "True") to
  // be true. "False", "no", "1", an empty text, and " True" with its leading blank are false. A
  // name spelled in another case is treated as a missing row.
  const std::vector<OptionsCase> cases = {
      {.what = "no rows"},
      {.what = "flags true",
       .rows = {{"Details:", "True"}, {"Open Sessions:", "yes"}, {"Zero checks:", "t"}},
       .details = true, .open = true, .zero = true},
      {.what = "flags by first letter",
       .rows = {{"Details:", "Y"}, {"Open Sessions:", "False"}, {"Zero checks:", "no"}},
       .details = true},
      {.what = "empty and other flag texts are false",
       .rows = {{"Details:", ""}, {"Open Sessions:", "1"}, {"Zero checks:", " True"}}},
      {.what = "flag names are matched exactly", .rows = {{"details:", "True"}, {"Zero Checks:", "True"}}},
      {.what = "one revenue centre", .rows = {{"Revenue Centers:", "7"}}, .rcFilter = "(REV_CENTER = 7)"},
      {.what = "revenue centres", .rows = {{"Revenue Centers:", "2,5"}}, .rcFilter = "(REV_CENTER = 2 OR REV_CENTER = 5)"},
      {.what = "empty revenue centres: all", .rows = {{"Revenue Centers:", ""}}},
      {.what = "discounts", .rows = {{"Discount Disc:", "1,3"}}, .discountFilter = "(DISC_NO = 1 OR DISC_NO = 3)",
       .discountCommaText = QStringLiteral("1,3")},
      {.what = "coupons", .rows = {{"Coupon Disc:", "101"}}, .couponFilter = "(DISC_NO = 101)"},
      {.what = "empty coupon row", .rows = {{"Coupon Disc:", ""}}},
      {.what = "start time", .rows = {{"Start Time:", "06:00 AM"}}, .startTime = QStringLiteral("06:00 AM")},
      {.what = "malformed revenue centres", .rows = {{"Revenue Centers:", "2;5"}}, .error = "Revenue Centers:"},
      {.what = "malformed discounts", .rows = {{"Discount Disc:", "1,,3"}}, .error = "Discount Disc:"},
      {.what = "malformed coupons", .rows = {{"Coupon Disc:", "COUPON"}}, .error = "Coupon Disc:"},
  };
  // The same previous options go into every case, so only StartTime can carry over.
  ReportOptions previous;
  previous.StartTime = QStringLiteral("11:00 PM");
  for (const OptionsCase& c : cases) {
    SCOPED_TRACE(c.what);
    CriteriaTable t(c.rows);
    if (c.error) {
      try {
        ReadReportOptions(CriteriaRows(t.rows), c.interactive, c.revCentersAccess, previous);
        ADD_FAILURE() << "no error";
      } catch (const CriteriaError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
      continue;
    }
    const ReportOptions o = ReadReportOptions(CriteriaRows(t.rows), c.interactive, c.revCentersAccess, previous);
    EXPECT_EQ(o.ShowDetails, c.details);
    EXPECT_EQ(o.IncludeOpenSessions, c.open);
    EXPECT_EQ(o.IncludeZeroChecks, c.zero);
    // Turns an absent term into "(none)", so a missing filter is compared as text too.
    auto text = [](const std::optional<xb::Term>& t) { return t ? t->text() : std::string("(none)"); };
    EXPECT_EQ(text(o.RCFilter()), c.rcFilter ? c.rcFilter : "(none)");
    EXPECT_EQ(text(o.DiscountFilter()), c.discountFilter ? c.discountFilter : "(none)");
    // The comma text keeps the row as written and stays an empty QString when there is no discount
    // row.
    EXPECT_EQ(o.DiscountFilterCommaText, c.discountCommaText);
    EXPECT_EQ(text(o.CoupDiscountFilter()), c.couponFilter ? c.couponFilter : "(none)");
    EXPECT_EQ(o.StartTime, c.startTime);
  }
}

// The revenue centres a run reads, for every combination of the user's rights, the "Revenue
// Centers:" row and the kind of run. Each expected term is also run against a small REVCENT
// table, so "selects nothing" is checked on data and not only as text.
TEST(ReportOptions, RevenueCentresStayWithinTheRights) {
  struct Rights {
    const char* name;
    AccessList list;
  };
  struct Row {
    const char* name;
    std::optional<QString> value;
  };
  const std::vector<Rights> rights = {
      {"not loaded", AccessList::All()}, {"empty", AccessList::None()}, {"{1,3}", AccessList::Only({1, 3})}};
  // A missing row (nullopt, so no row is added) is different from an empty row (QString()).
  const std::vector<Row> rowsOf = {{"missing", std::nullopt}, {"empty", QString()}, {"{1}", QStringLiteral("1")},
                                   {"{1,2}", QStringLiteral("1,2")}, {"{5}", QStringLiteral("5")}};
  // Markers for the absence of a term (every centre) and for the ".F." term (no centre).
  constexpr const char* kAllRc = "(all)";
  constexpr const char* kNothing = "(nothing)";
  // expected[rights][row]: interactive run; an export run always gives the row alone.
  const char* const interactive[3][5] = {
      {kAllRc, kAllRc, "(REV_CENTER = 1)", "(REV_CENTER = 1 OR REV_CENTER = 2)", "(REV_CENTER = 5)"},
      {kNothing, kNothing, kNothing, kNothing, kNothing},
      {"(REV_CENTER = 1 OR REV_CENTER = 3)", "(REV_CENTER = 1 OR REV_CENTER = 3)", "(REV_CENTER = 1)",
       "(REV_CENTER = 1)", kNothing},
  };
  // An export run ignores the rights, so its expectations depend on the row alone; a missing or
  // empty row gives every centre. In the interactive table, rights {1,3} with row "1,2" give {1},
  // row "5" gives nothing, and a missing or empty row gives the rights themselves.
  const char* const exportRun[5] = {kAllRc, kAllRc, "(REV_CENTER = 1)", "(REV_CENTER = 1 OR REV_CENTER = 2)",
                                    "(REV_CENTER = 5)"};
  // The centres each expected text must select from REVCENT. at() throws for a text missing here,
  // so every entry of both tables needs a key.
  const std::map<std::string, std::set<int>> selects = {{kAllRc, {1, 2, 3, 4, 5}},
                                                        {kNothing, {}},
                                                        {"(REV_CENTER = 1)", {1}},
                                                        {"(REV_CENTER = 5)", {5}},
                                                        {"(REV_CENTER = 1 OR REV_CENTER = 2)", {1, 2}},
                                                        {"(REV_CENTER = 1 OR REV_CENTER = 3)", {1, 3}}};

  // REVCENT.DBF with the revenue centres 1 to 5.
  testsupport::TempFolder dir;
  const std::filesystem::path file = dir / "REVCENT.DBF";
  xb::Table::Create(file, {{"REV_CENTER", xb::FieldType::Numeric, 4}});
  {
    // The write handle exists only inside this block, before centresOf opens the file read-only.
    auto t = xb::Table::Open(file, xb::OpenMode::Shared);
    for (int rc = 1; rc <= 5; ++rc) {
      xb::RecordBuffer r = t->NewRecord();
      r.SetInteger(0, rc);
      t->Append(r);
    }
  }
  // Works like BranchTable::Select: an absent term becomes an empty expression, which kAllRc's
  // {1,…,5} expects to select every centre.
  auto centresOf = [&](const std::optional<xb::Term>& term) {
    auto t = xb::Table::Open(file, xb::OpenMode::ReadOnly);
    xb::Query q(*t, term ? term->text() : std::string());
    std::set<int> out;
    for (q.First(); !q.Eof(); q.Next()) out.insert(*q.GetInt32("REV_CENTER"));
    return out;
  };

  for (size_t r = 0; r < rights.size(); ++r) {
    for (size_t w = 0; w < rowsOf.size(); ++w) {
      for (bool isInteractive : {true, false}) {
        SCOPED_TRACE(std::string("rights ") + rights[r].name + ", row " + rowsOf[w].name +
                     (isInteractive ? ", interactive" : ", export"));
        Rows values;
        // The row is added only when the case has one; nullopt stands for a missing row.
        if (rowsOf[w].value) values.push_back({QStringLiteral("Revenue Centers:"), *rowsOf[w].value});
        CriteriaTable t(values);
        // Empty previous options, because only the revenue centres are checked here.
        const ReportOptions o = ReadReportOptions(CriteriaRows(t.rows), isInteractive, rights[r].list, ReportOptions{});
        const std::optional<xb::Term> term = o.RCFilter();
        const std::string expected = isInteractive ? interactive[r][w] : exportRun[w];
        // The two special results are mapped to their markers so they can be compared with the
        // tables. The term itself, ".F." included, is still run at the check that follows.
        std::string got = term ? term->text() : kAllRc;
        if (got == ".F.") got = kNothing;
        EXPECT_EQ(got, expected);
        // The term must also select exactly the expected centres from the table, not just match as
        // text.
        EXPECT_EQ(centresOf(term), selects.at(expected));
      }
    }
  }
}

}  // namespace
}  // namespace orv::reports
