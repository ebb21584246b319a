// The period a saved filter reports: relative choices recomputed for the day of the run, the
// saved dates used for "Set Manually", and the date texts of the "Date:" criteria.
#include <gtest/gtest.h>

#include <optional>

#include "engine/date_text.h"
#include "engine/engine_error.h"
#include "engine/report_period.h"

namespace orv::engine {
namespace {

constexpr int32_t kEndOfDay = 86'399'999;
const xb::Date kWednesday = xb::Date::FromYmd(2026, 3, 4);  // 4 March 2026

DateText CDates() { return DateText(QLocale::c(), xb::CtodFormat::DMY); }

struct PeriodCase {
  const char* what;
  RangeCodes codes;
  std::optional<QString> date;
  Period expected;
};

TEST(FirstPeriod, RecomputesTheChoiceOrFallsBackToTheSavedDates) {
  const std::vector<PeriodCase> cases = {
      {"last week on a Wednesday", {4, 0, 0}, QStringLiteral("stale"), {QDate(2026, 2, 23), QDate(2026, 3, 1), kEndOfDay}},
      {"year start alone", {0, 0, 1}, std::nullopt, {QDate(2026, 1, 1), QDate(2026, 1, 1), 0}},
      {"range replaces the year start", {6, 0, 2}, std::nullopt, {QDate(2026, 2, 1), QDate(2026, 2, 28), kEndOfDay}},
      {"manual range", {0, 0, 0}, QStringLiteral("01/11/2016 - 30/11/2016"), {QDate(2016, 11, 1), QDate(2016, 11, 30), kEndOfDay}},
      {"unknown code is manual", {9, 0, 0}, QStringLiteral("2016-11-01 - 2016-12-15"), {QDate(2016, 11, 1), QDate(2016, 12, 15), kEndOfDay}},
      {"manual single date", {0, 0, 0}, QStringLiteral("15 Nov 2016"), {QDate(2016, 11, 15), QDate(2016, 11, 15), kEndOfDay}},
      {"manual year start of a single-date filter", {0, 0, 3}, QStringLiteral("1/1/2017"), {QDate(2017, 1, 1), QDate(2017, 1, 1), kEndOfDay}},
  };
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FirstPeriod(c.codes, c.date, kWednesday, CDates()), c.expected);
  }
}

TEST(FirstPeriod, RefusesAManualChoiceWithoutUsableDates) {
  struct Case {
    RangeCodes codes;
    std::optional<QString> date;
    const char* message;
  };
  for (const Case& c : {Case{{0, 0, 0}, std::nullopt, "its DateRangID: is 0 (Set Manually) and it has no Date: criterion"},
                        Case{{0, 0, 0}, QStringLiteral("last month"), "its Date: criterion \"last month\" is not a date range"},
                        Case{{0, 0, 0}, QStringLiteral("01/11/2016 - 31/02/2017"), "is not a date range"},
                        Case{{12, 0, 0}, std::nullopt, "its DateRangID: 12 names no date range"},
                        Case{{0, 0, 7}, QString(), "its DateRangID3: 7 names no date range"}}) {
    try {
      FirstPeriod(c.codes, c.date, kWednesday, CDates());
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(SecondPeriod, UsesItsOwnCodeAndDates) {
  EXPECT_EQ(SecondPeriod({1, 6, 0}, QStringLiteral("stale"), kWednesday, CDates()),
            (Period{QDate(2026, 2, 1), QDate(2026, 2, 28), kEndOfDay}));
  // The first period's code does not leak into the second.
  EXPECT_EQ(SecondPeriod({4, 0, 0}, QStringLiteral("01/10/2016 - 31/10/2016"), kWednesday, CDates()),
            (Period{QDate(2016, 10, 1), QDate(2016, 10, 31), kEndOfDay}));
  EXPECT_THROW(SecondPeriod({4, 0, 0}, std::nullopt, kWednesday, CDates()), EngineError);
}

TEST(ReadRangeCode, TakesDecimalDigitsOnly) {
  EXPECT_EQ(ReadRangeCode(QStringLiteral("DateRangID:"), QStringLiteral("6")), 6);
  EXPECT_EQ(ReadRangeCode(QStringLiteral("DateRangID:"), QStringLiteral(" 06 ")), 6);
  EXPECT_EQ(ReadRangeCode(QStringLiteral("DateRangID:"), QString()), 0);
  for (const char* bad : {"x", "-1", "+6", "6a", "1.5"}) {
    SCOPED_TRACE(bad);
    try {
      ReadRangeCode(QStringLiteral("DateRangID2:"), QString::fromLatin1(bad));
      ADD_FAILURE() << "accepted";
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find("DateRangID2:"), std::string::npos) << e.what();
    }
  }
}

TEST(DateText, WritesTheShortFormatWithAFourDigitYearAndReadsItBack) {
  struct Case {
    QLocale locale;
    const char* written;
  };
  for (const Case& c : {Case{QLocale::c(), "1 Nov 2016"}, Case{QLocale(QLocale::English, QLocale::UnitedKingdom), "01/11/2016"},
                        Case{QLocale(QLocale::German, QLocale::Germany), "01.11.2016"},
                        Case{QLocale(QLocale::English, QLocale::UnitedStates), "11/1/2016"}}) {
    SCOPED_TRACE(c.written);
    const DateText dates(c.locale, xb::CtodFormat::DMY);
    EXPECT_EQ(dates.Format(QDate(2016, 11, 1)), QString::fromLatin1(c.written));
    EXPECT_EQ(dates.Parse(QString::fromLatin1(c.written)), QDate(2016, 11, 1));
    const std::optional<DateSpan> span = dates.ParseSpan(dates.FormatSpan(QDate(2016, 12, 31), QDate(2017, 1, 2)));
    ASSERT_TRUE(span);
    EXPECT_EQ(span->from, QDate(2016, 12, 31));
    EXPECT_EQ(span->to, QDate(2017, 1, 2));
  }
}

TEST(DateText, ReadsBareNumbersInTheCtodOrderAndIsoDates) {
  const DateText dmy(QLocale::c(), xb::CtodFormat::DMY);
  const DateText mdy(QLocale::c(), xb::CtodFormat::MDY);
  EXPECT_EQ(dmy.Parse(QStringLiteral("01/11/2016")), QDate(2016, 11, 1));
  EXPECT_EQ(mdy.Parse(QStringLiteral("01/11/2016")), QDate(2016, 1, 11));
  EXPECT_EQ(dmy.Parse(QStringLiteral("1.11.16")), QDate(2016, 11, 1));
  EXPECT_EQ(mdy.Parse(QStringLiteral("2016-11-01")), QDate(2016, 11, 1));
  for (const char* bad : {"", "  ", "31/02/2016", "2016-02-30", "Nov 2016", "01/11", "1 Nov 2016 12:00"})
    EXPECT_FALSE(dmy.Parse(QString::fromLatin1(bad))) << bad;
  EXPECT_FALSE(dmy.ParseSpan(QStringLiteral("01/11/2016 - ")));
  EXPECT_FALSE(dmy.ParseSpan(QStringLiteral("01/11/2016 -- 02/11/2016")));
}

}  // namespace
}  // namespace orv::engine
