// The period a saved filter reports: relative choices recomputed for the day of the run and the
// saved dates used for "Set Manually" (their texts are tested with reports/filters/criteria_dates.h).
#include <gtest/gtest.h>

#include <optional>

#include "engine/engine_error.h"
#include "engine/report_period.h"

namespace orv::engine {
namespace {

constexpr int32_t kEndOfDay = 86'399'999;
const xb::Date kWednesday = xb::Date::FromYmd(2026, 3, 4);  // 4 March 2026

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
      {"manual single date", {0, 0, 0}, QStringLiteral("2016-11-15"), {QDate(2016, 11, 15), QDate(2016, 11, 15), kEndOfDay}},
      {"manual year start of a single-date filter", {0, 0, 3}, QStringLiteral("1/1/2017"), {QDate(2017, 1, 1), QDate(2017, 1, 1), kEndOfDay}},
  };
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FirstPeriod(c.codes, c.date, kWednesday), c.expected);
  }
}

TEST(FirstPeriod, RefusesAManualChoiceWithoutUsableDates) {
  struct Case {
    RangeCodes codes;
    std::optional<QString> date;
    const char* message;
  };
  for (const Case& c : {Case{{0, 0, 0}, std::nullopt, "its DateRangID: is 0 (Set Manually) and it has no Date: criterion"},
                        Case{{0, 0, 0}, QStringLiteral("last month"), "(Set Manually). The criterion Date: holds \"last month\", which cannot be read"},
                        Case{{0, 0, 0}, QStringLiteral("01/11/2016 - 31/02/2017"), "names a day the calendar lacks"},
                        Case{{12, 0, 0}, std::nullopt, "its DateRangID: 12 names no date range"},
                        Case{{0, 0, 7}, QString(), "its DateRangID3: 7 names no date range"}}) {
    try {
      FirstPeriod(c.codes, c.date, kWednesday);
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(SecondPeriod, UsesItsOwnCodeAndDates) {
  EXPECT_EQ(SecondPeriod({1, 6, 0}, QStringLiteral("stale"), kWednesday),
            (Period{QDate(2026, 2, 1), QDate(2026, 2, 28), kEndOfDay}));
  // The first period's code does not leak into the second.
  EXPECT_EQ(SecondPeriod({4, 0, 0}, QStringLiteral("01/10/2016 - 31/10/2016"), kWednesday),
            (Period{QDate(2016, 10, 1), QDate(2016, 10, 31), kEndOfDay}));
  EXPECT_THROW(SecondPeriod({4, 0, 0}, std::nullopt, kWednesday), EngineError);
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

}  // namespace
}  // namespace orv::engine
