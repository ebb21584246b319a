/*
 * Checks the date-range resolver against a calendar built only from std::chrono, meeting xb::Date
 * through the Julian day count alone. For every day from 2020 to 2030, each range code 1 to 8 and
 * each year-start code 1 and 2 must equal what ExpectedRange or ExpectedYearStart derive from
 * chrono, and codes outside those sets must give nullopt. Named cases pin month ends, leap days,
 * week boundaries and the calendar's edges, and periods leaving years 1 to 9999 must throw
 * xb::XBaseError. DayOfWeek and DaysInMonth are swept the same way.
 */
#include "reports/filters/date_ranges.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "xbase/error.h"

namespace orv::reports {

// Readable failure messages: dates as ISO text instead of raw day numbers.
void PrintTo(const DateRange& r, std::ostream* os) {
  *os << r.from.ToDtos() << " .. " << r.to.ToDtos() << " +" << r.to_millis << "ms";
}

namespace {

namespace ch = std::chrono;

// The reference side works in std::chrono's calendar and only meets xb::Date through the
// day count: 1 January 1970 is Julian day 2440588. No xb year/month/day code is involved.
constexpr int32_t kUnixEpochJdn = 2440588;

xb::Date ToXb(ch::sys_days d) {
  // sys_days counts days from 1 January 1970, so adding the epoch's day number gives the Julian
  // day: 2 January 1970 is count 1 and day 2440589.
  return xb::Date{static_cast<int32_t>(d.time_since_epoch().count()) + kUnixEpochJdn};
}

xb::Date Ymd(int y, unsigned m, unsigned d) {
  // Test dates go through chrono and ToXb, never through xb's own year/month/day conversion.
  return ToXb(ch::sys_days{ch::year{y} / ch::month{m} / ch::day{d}});
}

// Used only in failure messages, as zero-padded YYYY-MM-DD.
std::string Text(ch::sys_days d) {
  ch::year_month_day ymd{d};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()));
  return buf;
}

// A whole-day range ends at kEndOfDayMillis on its last day; year starts (ExpectedYearStart,
// Start) use 0 instead.
DateRange Days(ch::sys_days from, ch::sys_days to) {
  return DateRange{ToXb(from), ToXb(to), kEndOfDayMillis};
}

// Monday starting the week that holds `d`; weekday subtraction in chrono is modulo 7.
ch::sys_days MondayOn(ch::sys_days d) { return d - (ch::weekday{d} - ch::Monday); }

// ym / last is the month's real last day, so February gives 28 or 29.
DateRange Month(ch::year_month ym) {
  return Days(ch::sys_days{ym / ch::day{1}}, ch::sys_days{ym / ch::last});
}

DateRange Year(ch::year y) {
  return Days(ch::sys_days{y / ch::January / 1}, ch::sys_days{y / ch::December / 31});
}

// What each range code means, written from the calendar's point of view.
DateRange ExpectedRange(int code, ch::sys_days today) {
  // The codes follow the resolver's numbering: 1 today, 2 yesterday, 3 and 4 this and last week, 5
  // and 6 this and last month, 7 and 8 this and last year.
  ch::year_month_day ymd{today};
  ch::year_month this_month = ymd.year() / ymd.month();
  switch (code) {
    case 1: return Days(today, today);
    case 2: return Days(today - ch::days{1}, today - ch::days{1});
    case 3: {
      // Weeks run Monday to Sunday, so today's week is its Monday plus six days.
      ch::sys_days monday = MondayOn(today);
      return Days(monday, monday + ch::days{6});
    }
    case 4: {
      // The day before this week's Monday is last week's Sunday. On Wednesday 2026-03-04 the
      // Monday is 03-02, the Sunday 03-01, and MondayOn(03-01) is 02-23, giving 02-23 to 03-01.
      ch::sys_days sunday_before = MondayOn(today) - ch::days{1};
      return Days(MondayOn(sunday_before), sunday_before);
    }
    case 5: return Month(this_month);
    // Month subtraction carries into the year: January 2026 minus one month is December 2025.
    case 6: return Month(this_month - ch::months{1});
    case 7: return Year(ymd.year());
    case 8: return Year(ymd.year() - ch::years{1});
  }
  // Reached only for a code outside 1 to 8; the test is marked failed and the empty range lets the
  // caller's comparison report too.
  ADD_FAILURE() << "no reference for code " << code;
  return {};
}

DateRange ExpectedYearStart(int code, ch::sys_days today) {
  // Code 2 is last year's start, any other code this year's: on 2028-02-29 code 2 gives
  // 2027-01-01.
  ch::year y = ch::year_month_day{today}.year() - ch::years{code == 2 ? 1 : 0};
  xb::Date start = ToXb(ch::sys_days{y / ch::January / 1});
  return DateRange{start, start, 0};
}

// Eleven years, 4018 days, with leap years 2020, 2024 and 2028 and a week crossing every new year.
constexpr ch::sys_days kFirstDay{ch::year{2020} / 1 / 1};
constexpr ch::sys_days kLastDay{ch::year{2030} / 12 / 31};

class EveryDayRangeTest : public ::testing::TestWithParam<int> {};

TEST_P(EveryDayRangeTest, MatchesCalendarFrom2020To2030) {
  int code = GetParam();
  // ASSERT stops at the first wrong day, so one fault reports a single day instead of thousands.
  for (ch::sys_days day = kFirstDay; day <= kLastDay; day += ch::days{1}) {
    std::optional<DateRange> got = ResolveDateRange(code, ToXb(day));
    ASSERT_TRUE(got.has_value()) << "code " << code << " on " << Text(day);
    ASSERT_EQ(*got, ExpectedRange(code, day)) << "code " << code << " on " << Text(day);
  }
}

// Range is half-open: codes 1 to 8.
INSTANTIATE_TEST_SUITE_P(Codes, EveryDayRangeTest, ::testing::Range(1, 9));

class EveryDayYearStartTest : public ::testing::TestWithParam<int> {};

TEST_P(EveryDayYearStartTest, MatchesCalendarFrom2020To2030) {
  int code = GetParam();
  for (ch::sys_days day = kFirstDay; day <= kLastDay; day += ch::days{1}) {
    std::optional<DateRange> got = ResolveYearStart(code, ToXb(day));
    ASSERT_TRUE(got.has_value()) << "code " << code << " on " << Text(day);
    ASSERT_EQ(*got, ExpectedYearStart(code, day)) << "code " << code << " on " << Text(day);
  }
}

// Codes 1 and 2 only.
INSTANTIATE_TEST_SUITE_P(Codes, EveryDayYearStartTest, ::testing::Range(1, 3));

TEST(DateRangesTest, UnknownCodesComputeNothingOnEveryDay) {
  for (ch::sys_days day = kFirstDay; day <= kLastDay; day += ch::days{1}) {
    // Every day must reject zero, codes just past the valid ones and the ends of int alike.
    for (int code : {0, 9, 10, 255, 256, -1, INT_MIN, INT_MAX}) {
      ASSERT_FALSE(ResolveDateRange(code, ToXb(day))) << "code " << code << " on " << Text(day);
    }
    for (int code : {0, 3, 8, 255, -1}) {
      ASSERT_FALSE(ResolveYearStart(code, ToXb(day))) << "code " << code << " on " << Text(day);
    }
  }
}

// In the throw test `expected` is left empty and not read.
struct Case {
  const char* what;
  bool year_start;  // ResolveYearStart instead of ResolveDateRange
  int code;
  xb::Date today;
  std::optional<DateRange> expected;
};

// Range and Start build the same shapes as Days and ExpectedYearStart from xb::Date values.
DateRange Range(xb::Date from, xb::Date to) { return DateRange{from, to, kEndOfDayMillis}; }
DateRange Start(xb::Date day) { return DateRange{day, day, 0}; }

TEST(DateRangesTest, NamedCases) {
  // Today on a Monday, Wednesday or Sunday yields the same last week, and both 30 and 31 March
  // yield all of February, so the month step keeps no day of the month.
  const Case kCases[] = {
      {"last week on a Wednesday", false, kLastWeek, Ymd(2026, 3, 4),
       Range(Ymd(2026, 2, 23), Ymd(2026, 3, 1))},
      {"last week on the Monday after it", false, kLastWeek, Ymd(2026, 3, 2),
       Range(Ymd(2026, 2, 23), Ymd(2026, 3, 1))},
      {"last week on a Sunday", false, kLastWeek, Ymd(2026, 3, 8),
       Range(Ymd(2026, 2, 23), Ymd(2026, 3, 1))},
      {"last week across the new year", false, kLastWeek, Ymd(2026, 1, 1),
       Range(Ymd(2025, 12, 22), Ymd(2025, 12, 28))},
      {"last month on 31 March", false, kLastMonth, Ymd(2026, 3, 31),
       Range(Ymd(2026, 2, 1), Ymd(2026, 2, 28))},
      {"last month on 30 March", false, kLastMonth, Ymd(2026, 3, 30),
       Range(Ymd(2026, 2, 1), Ymd(2026, 2, 28))},
      {"last month on 31 March of a leap year", false, kLastMonth, Ymd(2028, 3, 31),
       Range(Ymd(2028, 2, 1), Ymd(2028, 2, 29))},
      {"last month in January", false, kLastMonth, Ymd(2026, 1, 15),
       Range(Ymd(2025, 12, 1), Ymd(2025, 12, 31))},
      {"last year on 29 February", false, kLastYear, Ymd(2028, 2, 29),
       Range(Ymd(2027, 1, 1), Ymd(2027, 12, 31))},
      {"year start of last year on 29 February", true, kYearStartLastYear, Ymd(2028, 2, 29),
       Start(Ymd(2027, 1, 1))},
      {"year start of this year on 31 December", true, kYearStartCurrentYear, Ymd(2026, 12, 31),
       Start(Ymd(2026, 1, 1))},
      {"current week on a Sunday ends that Sunday", false, kCurrentWeek, Ymd(2026, 3, 8),
       Range(Ymd(2026, 3, 2), Ymd(2026, 3, 8))},
      {"current week on a Monday starts that Monday", false, kCurrentWeek, Ymd(2026, 3, 2),
       Range(Ymd(2026, 3, 2), Ymd(2026, 3, 8))},
      {"current month in February of a leap year", false, kCurrentMonth, Ymd(2024, 2, 10),
       Range(Ymd(2024, 2, 1), Ymd(2024, 2, 29))},
      {"current month in February of 2100", false, kCurrentMonth, Ymd(2100, 2, 10),
       Range(Ymd(2100, 2, 1), Ymd(2100, 2, 28))},
      {"yesterday on 1 March of a leap year", false, kYesterday, Ymd(2024, 3, 1),
       Range(Ymd(2024, 2, 29), Ymd(2024, 2, 29))},
      {"today", false, kToday, Ymd(2026, 3, 4), Range(Ymd(2026, 3, 4), Ymd(2026, 3, 4))},
      {"set manually", false, kSetManually, Ymd(2026, 3, 4), std::nullopt},
      {"code 9", false, 9, Ymd(2026, 3, 4), std::nullopt},
      {"single date set manually", true, 0, Ymd(2026, 3, 4), std::nullopt},
      {"single date code 3", true, 3, Ymd(2026, 3, 4), std::nullopt},
      // Edges of the supported calendar that still fit.
      {"current week from 1 January 0001, a Monday", false, kCurrentWeek, Ymd(1, 1, 1),
       Range(Ymd(1, 1, 1), Ymd(1, 1, 7))},
      {"current year on 31 December 9999", false, kCurrentYear, Ymd(9999, 12, 31),
       Range(Ymd(9999, 1, 1), Ymd(9999, 12, 31))},
      {"unknown code on an unsupported day", false, 9, xb::Date{INT32_MAX}, std::nullopt},
  };
  // The unknown code on day INT32_MAX must give nullopt, while a known code on that day throws
  // below: the code is judged before the day.
  for (const Case& c : kCases) {
    std::optional<DateRange> got =
        c.year_start ? ResolveYearStart(c.code, c.today) : ResolveDateRange(c.code, c.today);
    // Comparing optionals checks presence first, then the range; PrintTo above formats the range
    // on failure.
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// In each case today or the period it implies leaves years 1 to 9999; the week of 9999-12-31 runs
// on into year 10000.
TEST(DateRangesTest, PeriodsOutsideYears1To9999Throw) {
  const Case kCases[] = {
      {"yesterday of 1 January 0001", false, kYesterday, Ymd(1, 1, 1), {}},
      {"last week in the first week of 0001", false, kLastWeek, Ymd(1, 1, 3), {}},
      {"last month in January 0001", false, kLastMonth, Ymd(1, 1, 31), {}},
      {"last year in 0001", false, kLastYear, Ymd(1, 6, 15), {}},
      {"year start of last year in 0001", true, kYearStartLastYear, Ymd(1, 12, 31), {}},
      {"current week running into year 10000", false, kCurrentWeek, Ymd(9999, 12, 31), {}},
      {"today before year 1", false, kToday, xb::Date{Ymd(1, 1, 1).jdn - 1}, {}},
      {"today after year 9999", false, kToday, xb::Date{Ymd(9999, 12, 31).jdn + 1}, {}},
      {"day number 0", false, kCurrentMonth, xb::Date{0}, {}},
      {"largest day number", false, kCurrentMonth, xb::Date{INT32_MAX}, {}},
      {"smallest day number", true, kYearStartCurrentYear, xb::Date{INT32_MIN}, {}},
  };
  for (const Case& c : kCases) {
    EXPECT_THROW(
        c.year_start ? ResolveYearStart(c.code, c.today) : ResolveDateRange(c.code, c.today),
        xb::XBaseError)
        << c.what;
  }
  // Checks the message, not only the exception type.
  try {
    ResolveDateRange(kLastYear, Ymd(1, 6, 15));
    FAIL() << "no error";
  } catch (const xb::XBaseError& e) {
    EXPECT_NE(std::string(e.what()).find("outside the years 1 to 9999"), std::string::npos)
        << e.what();
  }
}

TEST(DateRangesTest, DayOfWeekMatchesCalendar) {
  for (ch::sys_days day = kFirstDay; day <= kLastDay; day += ch::days{1}) {
    // iso_encoding numbers Monday 1 to Sunday 7, the scale DayOfWeek must use.
    ASSERT_EQ(DayOfWeek(ToXb(day)), int(ch::weekday{day}.iso_encoding())) << Text(day);
  }
  // Day numbers below 0 keep the seven-day cycle.
  EXPECT_EQ(DayOfWeek(xb::Date{0}), 1);
  EXPECT_EQ(DayOfWeek(xb::Date{-1}), 7);
  EXPECT_EQ(DayOfWeek(xb::Date{-7}), 1);
  // The seven-day cycle must hold even at the most negative day number.
  EXPECT_EQ(DayOfWeek(xb::Date{INT32_MIN}), DayOfWeek(xb::Date{INT32_MIN + 7}));
}

TEST(DateRangesTest, DaysInMonthMatchesCalendar) {
  // Years 1582 to 2420 include 1700, 1800, 1900, 2100 and 2200, which are not leap years, and
  // 1600, 2000 and 2400, which are.
  for (int y = 1582; y <= 2420; ++y) {
    for (unsigned m = 1; m <= 12; ++m) {
      ch::year_month_day_last last{ch::year{y} / ch::month{m} / ch::last};
      ASSERT_EQ(DaysInMonth(y, int(m)), int(unsigned(last.day()))) << y << "-" << m;
    }
  }
  // Months outside 1 to 12 throw instead of returning a count.
  EXPECT_THROW(DaysInMonth(2026, 0), xb::XBaseError);
  EXPECT_THROW(DaysInMonth(2026, 13), xb::XBaseError);
}

}  // namespace
}  // namespace orv::reports
