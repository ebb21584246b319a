/*
 * Tests the report filter window's logic: which panels each report key shows, the texts behind the
 * range, year-start and start-time codes, the criterion rows written for a print or a saved
 * filter, and loading saved rows back into the window's values. Two fixtures, Filled and Empty,
 * are fed to PrintRows and SavedFilterRows. The helpers Names, ValueOf and Split compare the rows'
 * names in order and look up single values. A round-trip test saves, loads into fresh values and
 * saves again, expecting the same rows. Over-long lists and non-numeric codes must raise
 * FilterError.
 */
#include "reports/filters/filter_criteria.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "data/mem_dataset.h"
#include "reports/filters/criteria.h"
#include "reports/filters/filter_kinds.h"
#include "reports/filters/filter_texts.h"
#include "store/common.h"

namespace orv::reports {
namespace {

// The Date row's value for Filled's hand-set from/to: both dates in ISO form joined by " - ".
// Tests expect it for a print and for a saved filter alike.
const QString kDate1 = QStringLiteral("2026-03-02 - 2026-03-08");

// Every control filled: lists typed, flags ticked, dates set by hand.
FilterWindowValues Filled() {
  FilterWindowValues v;
  v.rangeCode = kLastWeek;
  v.rangeCode2 = kLastMonth;
  v.yearStartCode = kYearStartLastYear;
  // The dates need not match rangeCode. A print writes them as set, so PrintRows(512, Filled())
  // gives kDate1 even with kLastWeek chosen.
  v.from = QDate(2026, 3, 2);
  v.to = QDate(2026, 3, 8);
  v.from2 = QDate(2026, 2, 1);
  v.to2 = QDate(2026, 2, 28);
  v.single = QDate(2025, 1, 1);
  v.companies = {1, 2};
  v.branches = {3, 5};
  // The surrounding spaces are deliberate: the Revenue Centers row is expected as "2,4", so the
  // list text is trimmed on its way to a row.
  v.revCenters = QStringLiteral(" 2,4 ");
  v.menuGroups = QStringLiteral("7");
  v.items = QStringLiteral("11,12");
  v.discounts = QStringLiteral("3");
  v.coupons = QStringLiteral("101");
  // One of StartTimeTexts' 24 entries, in the same "hh:mm AM" form.
  v.startTime = QStringLiteral("06:00 AM");
  v.details = v.openSessions = v.zeroChecks = true;
  return v;
}

// Nothing ticked, list edits empty, flags off.
FilterWindowValues Empty() {
  // Built from Filled so the dates, codes and start time stay set. Rows that appear even when
  // nothing is ticked (Date, Start Time, Discount Disc, Coupon Disc) therefore still carry values.
  FilterWindowValues v = Filled();
  v.companies.clear();
  v.branches.clear();
  v.revCenters = v.menuGroups = v.items = v.discounts = v.coupons = QString();
  v.details = v.openSessions = v.zeroChecks = false;
  return v;
}

// Keeps row order, so comparing two Names lists checks order as well as membership.
QStringList Names(const std::vector<CriterionRow>& rows) {
  QStringList out;
  for (const CriterionRow& r : rows) out << r.name;
  return out;
}

// Returns the first row with that name. A missing row records a non-fatal failure and yields an
// empty string, so the rest of the test still runs.
QString ValueOf(const std::vector<CriterionRow>& rows, const QString& name) {
  for (const CriterionRow& r : rows)
    if (r.name == name) return r.value;
  ADD_FAILURE() << "no row " << name.toStdString();
  return {};
}

// SkipEmptyParts makes "" an empty list, which is the expectation for keys that write no rows,
// such as 0x80000.
QStringList Split(const char* names) { return QString::fromLatin1(names).split(u'|', Qt::SkipEmptyParts); }

// PrintRows consults this for the Companies and Branches rows; see the rights test below for
// limited users.
store::Common Admin() { return store::Common{}; }  // rights not limited

// FilterSetOf maps a report key to its filter set, and VisiblePanels lists that set's panels top
// to bottom. Keys 3 and 0x80000 give no panels at all.
TEST(FilterKinds, EachKeyShowsItsPanelsInStackingOrder) {
  struct Case {
    int key;
    std::vector<TAvailableFilters> panels;
  } cases[] = {
      {1, {fltDate, fltCompanies, fltRevCenter, fltOpenSession, fltZeroChecks, fltDetails}},
      {2, {fltDateSingle, fltCompanies, fltRevCenter, fltOpenSession, fltZeroChecks}},
      {4, {fltDate, fltCompanies, fltOpenSession, fltZeroChecks}},
      {16, {fltDate, fltCompanies, fltRevCenter, fltOpenSession, fltZeroChecks}},
      {32, {fltDate, fltCompanies, fltRevCenter, fltMenuItem, fltOpenSession, fltZeroChecks}},
      {64, {fltDate, fltCompanies, fltRevCenter, fltStartTime, fltOpenSession, fltZeroChecks}},
      {256, {fltDate, fltCompanies, fltRevCenter, fltOpenSession, fltZeroChecks, fltSalesVals}},
      {512, {fltDate, fltDate2, fltCompanies, fltRevCenter, fltMenuItem, fltOpenSession, fltZeroChecks}},
      {2048, {fltDate, fltCompanies, fltRevCenter, fltCoupon, fltDiscount, fltOpenSession}},
      {0x8000, {fltDate, fltCompanies, fltRevCenter, fltMenuItem, fltMenuGroup, fltOpenSession, fltZeroChecks}},
      {0x10000, {fltDateSingle, fltCompanies, fltRevCenter, fltMenuItem, fltMenuGroup, fltOpenSession, fltZeroChecks}},
      {3, {}},
      {0x80000, {}},
  };
  // The key is streamed so a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(VisiblePanels(FilterSetOf(c.key)), c.panels) << "key " << c.key;
  // The keys sharing a set with those above.
  for (auto [a, b] : {std::pair{2, 128}, {2, 0x40000}, {4, 8}, {16, 0x4000}, {32, 1024}, {2048, 4096},
                      {2048, 8192}, {0x8000, 0x20000}})
    EXPECT_EQ(FilterSetOf(a), FilterSetOf(b)) << a << " and " << b;
  // Bit positions outside 0..31 must answer false even when every bit of the mask is set.
  EXPECT_FALSE(HasFilter(0xFFFFFFFFu, 32));
  EXPECT_FALSE(HasFilter(0xFFFFFFFFu, -1));
}

// Each code is the index of its text in the combo's list. The initial range text sits at kToday
// and the initial year-start text at kYearStartCurrentYear.
TEST(FilterTexts, CodesArePositions) {
  EXPECT_EQ(DateRangeTexts().size(), 9);
  EXPECT_EQ(DateRangeTexts().indexOf(QStringLiteral("Last Week")), kLastWeek);
  EXPECT_EQ(DateRangeTexts().indexOf(QStringLiteral("Last Month")), kLastMonth);
  EXPECT_EQ(DateRangeTexts().indexOf(QLatin1String(kInitialRangeText)), kToday);
  EXPECT_EQ(YearStartTexts().indexOf(QLatin1String(kInitialYearStartText)), kYearStartCurrentYear);
  EXPECT_EQ(YearStartTexts().indexOf(QStringLiteral("Last Year")), kYearStartLastYear);
  const QStringList& hours = StartTimeTexts();
  // Index equals hour of day on a 12-hour clock with a leading zero: 0 is "12:00 AM", 12 is "12:00
  // PM", 23 is "11:00 PM".
  ASSERT_EQ(hours.size(), 24);
  EXPECT_EQ(hours[0], QStringLiteral("12:00 AM"));
  EXPECT_EQ(hours[1], QStringLiteral("01:00 AM"));
  EXPECT_EQ(hours[11], QStringLiteral("11:00 AM"));
  EXPECT_EQ(hours[12], QStringLiteral("12:00 PM"));
  EXPECT_EQ(hours[23], QStringLiteral("11:00 PM"));
}

// Print order differs from panel order. Details precedes Open Sessions for key 1, Start Time
// follows Open Sessions for key 64, and Discount precedes Coupon for 4096. Some names carry no
// colon ("Items", "Menu Groups") and must match exactly.
TEST(PrintRows, EachKeyWritesItsRowsInOrder) {
  struct Case {
    int key;
    const char* filled;  // every control filled
    const char* empty;   // nothing ticked or typed
  } cases[] = {
      {1, "Date:|Companies:|Branches:|Revenue Centers:|Details:|Open Sessions:|Zero checks:",
       "Date:|Companies:|Branches:|Zero checks:"},
      {2, "Date:|Companies:|Branches:|Revenue Centers:|Open Sessions:|Zero checks:", "Date:|Companies:|Branches:|Zero checks:"},
      {8, "Date:|Companies:|Branches:|Open Sessions:|Zero checks:", "Date:|Companies:|Branches:|Zero checks:"},
      {32, "Date:|Companies:|Branches:|Revenue Centers:|Items|Open Sessions:|Zero checks:",
       "Date:|Companies:|Branches:|Zero checks:"},
      {64, "Date:|Companies:|Branches:|Revenue Centers:|Open Sessions:|Start Time:|Zero checks:",
       "Date:|Companies:|Branches:|Start Time:|Zero checks:"},
      {512, "Date:|Date2:|Companies:|Branches:|Revenue Centers:|Items|Open Sessions:|Zero checks:",
       "Date:|Date2:|Companies:|Branches:|Zero checks:"},
      {4096, "Date:|Companies:|Branches:|Revenue Centers:|Open Sessions:|Discount Disc:|Coupon Disc:",
       "Date:|Companies:|Branches:|Discount Disc:|Coupon Disc:"},
      {0x20000, "Date:|Companies:|Branches:|Revenue Centers:|Menu Groups|Items|Open Sessions:|Zero checks:",
       "Date:|Companies:|Branches:|Zero checks:"},
      {0x10000, "Date:|Companies:|Branches:|Revenue Centers:|Menu Groups|Items|Open Sessions:|Zero checks:",
       "Date:|Companies:|Branches:|Zero checks:"},
      {0x80000, "", ""},
  };
  for (const Case& c : cases) {
    // With nothing ticked, Revenue Centers, Items, Menu Groups, Details and Open Sessions drop
    // out. Zero checks, Start Time and the two discount rows stay, as do Companies and Branches
    // for this user.
    EXPECT_EQ(Names(PrintRows(c.key, Filled(), Admin())), Split(c.filled)) << "key " << c.key;
    EXPECT_EQ(Names(PrintRows(c.key, Empty(), Admin())), Split(c.empty)) << "key " << c.key << " empty";
  }
}

// Values appear in the forms the run parses: ISO date ranges, comma-joined id lists, and flags as
// "True"/"False". A single-date key (128) writes one ISO date, and an empty coupon list still
// writes its row with an empty value.
TEST(PrintRows, ValuesTakeTheFormsTheRunReads) {
  const auto rows = PrintRows(512, Filled(), Admin());
  EXPECT_EQ(ValueOf(rows, QStringLiteral("Date:")), kDate1);
  EXPECT_EQ(ValueOf(rows, QStringLiteral("Date2:")), QStringLiteral("2026-02-01 - 2026-02-28"));
  EXPECT_EQ(ValueOf(rows, QStringLiteral("Companies:")), QStringLiteral("1,2"));
  EXPECT_EQ(ValueOf(rows, QStringLiteral("Branches:")), QStringLiteral("3,5"));
  EXPECT_EQ(ValueOf(rows, QStringLiteral("Revenue Centers:")), QStringLiteral("2,4"));
  EXPECT_EQ(ValueOf(rows, QStringLiteral("Zero checks:")), QStringLiteral("True"));
  EXPECT_EQ(ValueOf(PrintRows(128, Filled(), Admin()), QStringLiteral("Date:")), QStringLiteral("2025-01-01"));
  EXPECT_EQ(ValueOf(PrintRows(64, Filled(), Admin()), QStringLiteral("Start Time:")), QStringLiteral("06:00 AM"));
  EXPECT_EQ(ValueOf(PrintRows(4, Empty(), Admin()), QStringLiteral("Zero checks:")), QStringLiteral("False"));
  EXPECT_EQ(ValueOf(PrintRows(2048, Empty(), Admin()), QStringLiteral("Coupon Disc:")), QString());
  // What the run's reader makes of them.
  data::MemDataset table;
  // Both fields are sized by the shared limits, so a row that fits the writer's check also fits
  // this table.
  table.AddField(QStringLiteral("FilterName"), data::FieldType::String, kCriterionNameLimit);
  table.AddField(QStringLiteral("Filter"), data::FieldType::String, kCriterionValueLimit);
  CriteriaWriter writer(table);
  // Clear empties the table before the rows are appended; AddText then adds one record per row.
  writer.Clear();
  for (const CriterionRow& r : rows) writer.AddText(r.name, r.value);
  // CriteriaRows parses the stored text back: "2,4" becomes the ids {2, 4} and "True" becomes a
  // set flag.
  CriteriaRows read(table);
  EXPECT_EQ(read.List(QLatin1String(kCritRevCenters)), (std::vector<int64_t>{2, 4}));
  EXPECT_TRUE(read.Flag(QLatin1String(kCritOpenSessions)));
}

// Rights prune rows. A user with no branches loses the Branches row, and a user with no company
// loses both Companies and Branches, even when some branches are allowed (the last case).
TEST(PrintRows, CompaniesAndBranchesFollowTheUsersRights) {
  struct Case {
    const char* what;
    store::AccessList companies, branches;
    const char* rows;
  } cases[] = {
      {"administrator", store::AccessList::All(), store::AccessList::All(), "Date:|Companies:|Branches:|Zero checks:"},
      {"some of each", store::AccessList::Only({1}), store::AccessList::Only({3}),
       "Date:|Companies:|Branches:|Zero checks:"},
      {"companies only", store::AccessList::Only({1}), store::AccessList::None(), "Date:|Companies:|Zero checks:"},
      {"no company", store::AccessList::None(), store::AccessList::Only({3}), "Date:|Zero checks:"},
  };
  for (const Case& c : cases) {
    // Each case sets the same user level and differs only in the two access lists; key 4 with
    // Empty values isolates the effect of the rights.
    store::Common user;
    user.ViCurrentUserLevel = 3;
    user.UserCompanies = c.companies;
    user.UserBranches = c.branches;
    EXPECT_EQ(Names(PrintRows(4, Empty(), user)), Split(c.rows)) << c.what;
  }
}

// Saved order differs from print order. A range code row comes first: DateRangID3 for the
// single-date keys, DateRangID2 as well for 512. Details follows Date for key 1, Items and Start
// Time precede Companies, SaleValue is last for 256, and the discount rows precede Open Sessions
// for 8192.
TEST(SavedFilterRows, EachKeyKeepsItsRowsInOrder) {
  struct Case {
    int key;
    const char* filled;
  } cases[] = {
      {1, "DateRangID:|Date:|Details:|Companies:|Branches:|Revenue Centers:|Open Sessions:|Zero checks:"},
      {2, "DateRangID3:|Date:|Companies:|Branches:|Revenue Centers:|Open Sessions:|Zero checks:"},
      {0x40000, "DateRangID3:|Date:|Companies:|Branches:|Revenue Centers:|Open Sessions:|Zero checks:"},
      {4, "DateRangID:|Date:|Companies:|Branches:|Open Sessions:|Zero checks:"},
      {0x4000, "DateRangID:|Date:|Companies:|Branches:|Revenue Centers:|Open Sessions:|Zero checks:"},
      {32, "DateRangID:|Date:|Items|Companies:|Branches:|Revenue Centers:|Open Sessions:|Zero checks:"},
      {64, "DateRangID:|Date:|Start Time:|Companies:|Branches:|Revenue Centers:|Open Sessions:|Zero checks:"},
      {256, "DateRangID:|Date:|Companies:|Branches:|Revenue Centers:|Open Sessions:|Zero checks:|SaleValue"},
      {512, "DateRangID:|DateRangID2:|Date:|Date2:|Companies:|Branches:|Revenue Centers:|Items|Open Sessions:|Zero checks:"},
      {1024, "DateRangID:|Date:|Companies:|Branches:|Revenue Centers:|Items|Open Sessions:|Zero checks:"},
      {8192, "DateRangID:|Date:|Companies:|Branches:|Revenue Centers:|Discount Disc:|Coupon Disc:|Open Sessions:"},
      {0x8000, "DateRangID:|Date:|Companies:|Branches:|Revenue Centers:|Items|Menu Groups|Open Sessions:|Zero checks:"},
      {0x10000, "DateRangID3:|Date:|Companies:|Branches:|Revenue Centers:|Items|Menu Groups|Open Sessions:|Zero checks:"},
      {0x80000, ""},
  };
  for (const Case& c : cases) {
    const QStringList filled = Split(c.filled);
    EXPECT_EQ(Names(SavedFilterRows(c.key, Filled())), filled) << "key " << c.key;
    // Blank list edits drop their rows; companies, branches and flags stay.
    QStringList empty = filled;
    // removeAll ignores names a key never wrote, so one list of dropped rows serves every key.
    for (const char* dropped : {"Revenue Centers:", "Items", "Menu Groups"}) empty.removeAll(QLatin1String(dropped));
    EXPECT_EQ(Names(SavedFilterRows(c.key, Empty())), empty) << "key " << c.key << " empty";
  }
}

// A window left as it opens saves the kToday code as "1". Companies is written with an empty value
// and an unticked flag as "False", giving six rows for key 4.
TEST(SavedFilterRows, ANewFiltersCodesAndFlagsAsTheWindowStarts) {
  FilterWindowValues v = Empty();
  v.rangeCode = kToday;  // "Today's Date", the combo's first text
  const auto rows = SavedFilterRows(4, v);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (CriterionRow{QStringLiteral("DateRangID:"), QStringLiteral("1")}));
  EXPECT_EQ(rows[1], (CriterionRow{QStringLiteral("Date:"), kDate1}));
  EXPECT_EQ(rows[2], (CriterionRow{QStringLiteral("Companies:"), QString()}));
  EXPECT_EQ(rows[4], (CriterionRow{QStringLiteral("Open Sessions:"), QStringLiteral("False")}));
  // Even with everything empty, key 256 saves "5" in its SaleValue row. Key 128 with Filled's
  // kYearStartLastYear saves "2" under DateRangID3.
  EXPECT_EQ(ValueOf(SavedFilterRows(256, v), QStringLiteral("SaleValue")), QStringLiteral("5"));
  EXPECT_EQ(ValueOf(SavedFilterRows(128, Filled()), QStringLiteral("DateRangID3:")), QStringLiteral("2"));
}

TEST(SavedFilterRows, AListLongerThanTheFieldIsRefusedNotCut) {
  // Numbers of four digits and a comma: 50 of them take 249 characters, 51 take 254.
  auto branches = [](int n) {
    std::vector<int64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(1000 + i);
    return out;
  };
  FilterWindowValues v = Filled();
  v.branches = branches(50);
  // Four digits per number plus 49 commas gives 249, which still fits the saved value field.
  EXPECT_EQ(ValueOf(SavedFilterRows(1, v), QStringLiteral("Branches:")).size(), 249);
  v.branches = branches(51);
  // 51 numbers give 204 digits plus 50 commas, 254 characters. That is refused with a FilterError
  // rather than truncated, and the message quotes the row name and its length.
  try {
    SavedFilterRows(1, v);
    FAIL() << "an over-long list was taken";
  } catch (const FilterError& e) {
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("\"Branches:\" holds 254 characters")), -1) << e.what();
  }
  v = Filled();
  v.items = QString(260, u'1');
  // A 260-character Items text is over the saved limit too, for a key whose rows include Items.
  EXPECT_THROW(SavedFilterRows(32, v), FilterError);
  // A print keeps up to the criteria field's 512 characters.
  v.items = QString(512, u'1');
  // The print limit is larger than the saved one: exactly 512 passes and 513 throws.
  EXPECT_NO_THROW(PrintRows(32, v, Admin()));
  v.items = QString(513, u'1');
  EXPECT_THROW(PrintRows(32, v, Admin()), FilterError);
}

// Loops over keys 1, 2, 4, … 0x40000 (19 keys), each with a manual code (0) and a relative one
// (kLastWeek). Saving, loading into fresh values and saving again must reproduce every row.
TEST(LoadSavedRows, EveryKeysRowsComeBackAndSaveUnchanged) {
  const xb::Date today = xb::Date::FromYmd(2026, 3, 4);
  for (int key = 1; key <= 0x40000; key <<= 1) {
    for (int code : {0, int(kLastWeek)}) {
      FilterWindowValues saved = Filled();
      saved.rangeCode = code;
      saved.rangeCode2 = code;
      saved.yearStartCode = code == 0 ? 0 : int(kYearStartCurrentYear);
      // On 2026-03-04 (a Wednesday), last week runs Monday 2026-02-23 to Sunday 2026-03-01, and
      // the current year starts 2026-01-01. Loading recomputes these dates, so the stored ones
      // must already equal them.
      if (code != 0) {  // the dates a relative choice shows on `today`
        saved.from = saved.from2 = QDate(2026, 2, 23);
        saved.to = saved.to2 = QDate(2026, 3, 1);
        saved.single = QDate(2026, 1, 1);
      }
      const auto rows = SavedFilterRows(key, saved);
      FilterWindowValues loaded;  // a window as it opens: nothing of `saved`
      // The start-time combo shows its first text when it opens; every other field stays default.
      loaded.startTime = QStringLiteral("12:00 AM");
      LoadSavedRows(rows, today, loaded);
      EXPECT_EQ(SavedFilterRows(key, loaded), rows) << "key " << key << " code " << code;
    }
  }
}

TEST(LoadSavedRows, ARelativeChoiceIsComputedForTodayAndManualDatesAreKept) {
  const std::vector<CriterionRow> relative = {{QStringLiteral("DateRangID:"), QStringLiteral("6")},
                                              {QStringLiteral("Date:"), QStringLiteral("2020-05-01 - 2020-05-31")}};
  FilterWindowValues v;
  // A relative code ignores the stored dates. "6" loads as kLastMonth, and on 2026-01-15 that
  // gives 2025-12-01 to 2025-12-31, not May 2020.
  LoadSavedRows(relative, xb::Date::FromYmd(2026, 1, 15), v);
  EXPECT_EQ(v.rangeCode, kLastMonth);
  EXPECT_EQ(v.from, QDate(2025, 12, 1));
  EXPECT_EQ(v.to, QDate(2025, 12, 31));

  const std::vector<CriterionRow> manual = {{QStringLiteral("DateRangID:"), QStringLiteral("0")},
                                            {QStringLiteral("Date:"), QStringLiteral("2020-05-01 - 2020-05-31")}};
  // Code "0" is kSetManually, so the dates stored in the Date row are taken as they are.
  LoadSavedRows(manual, xb::Date::FromYmd(2026, 1, 15), v);
  EXPECT_EQ(v.rangeCode, kSetManually);
  EXPECT_EQ(v.from, QDate(2020, 5, 1));
  EXPECT_EQ(v.to, QDate(2020, 5, 31));

  // Rows a filter lacks clear what an earlier load left.
  v.revCenters = QStringLiteral("9");
  v.branches = {4};
  v.details = true;
  // A load resets every field the rows do not mention, so the same values object can be reused
  // between loads.
  LoadSavedRows(manual, xb::Date::FromYmd(2026, 1, 15), v);
  EXPECT_EQ(v.revCenters, QString());
  EXPECT_TRUE(v.branches.empty());
  EXPECT_FALSE(v.details);
}

// A range code that is not a number, and a list with an empty element such as "1,,2", both throw
// FilterError instead of loading partly.
TEST(LoadSavedRows, ACodeOrListThatIsNoNumberIsRefused) {
  FilterWindowValues v;
  EXPECT_THROW(LoadSavedRows({{QStringLiteral("DateRangID:"), QStringLiteral("x")}}, xb::Date::FromYmd(2026, 1, 1), v),
               FilterError);
  EXPECT_THROW(LoadSavedRows({{QStringLiteral("Branches:"), QStringLiteral("1,,2")}}, xb::Date::FromYmd(2026, 1, 1), v),
               FilterError);
}

}  // namespace
}  // namespace orv::reports
