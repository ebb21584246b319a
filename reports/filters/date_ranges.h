#pragma once
// Relative report periods ("Last Month", "Current Year", ...) resolved against a given day.
// The console fills its date edits with these and the mail engine recomputes a saved
// filter's period with them on the day it runs, so both must agree to the day.
#include <cstdint>
#include <optional>

#include "xbase/date.h"

namespace orv::reports {

// Codes of the two range combos, stored in a saved filter as "DateRangID:" / "DateRangID2:".
// The code is the position of the text in the combo.
enum DateRangeCode : int {
  kSetManually = 0,  // "Set Manually": nothing is computed
  kToday = 1,
  kYesterday = 2,
  kCurrentWeek = 3,  // weeks run Monday to Sunday
  kLastWeek = 4,
  kCurrentMonth = 5,
  kLastMonth = 6,
  kCurrentYear = 7,
  kLastYear = 8,
};

// Codes of the single-date combo, stored as "DateRangID3:". 0 is "Set Manually" as above.
enum YearStartCode : int {
  kYearStartCurrentYear = 1,  // 1 January of the current year
  kYearStartLastYear = 2,     // 1 January of the previous year
};

// Time of day of the end of a range's last day, 23:59:59.999, in milliseconds.
inline constexpr int32_t kEndOfDayMillis = 86'399'999;

// A computed period. `from` always starts at 00:00; `to_millis` is the time of day at which
// the period ends on `to`: kEndOfDayMillis for the range codes, 0 for a year start.
struct DateRange {
  xb::Date from;
  xb::Date to;
  int32_t to_millis = 0;

  friend bool operator==(const DateRange&, const DateRange&) = default;
};

// The period of range code `code` seen from `today`; nullopt for 0 and for any code outside
// 1..8, meaning "leave the dates as they are". Throws xb::XBaseError when `today` or the
// period falls outside 1 January 0001 .. 31 December 9999.
std::optional<DateRange> ResolveDateRange(int code, xb::Date today);

// The year start of single-date code `code` seen from `today`, as both ends of the period
// (the single-date reports take one date as from and to); nullopt for 0 and codes outside
// 1..2. Throws xb::XBaseError like ResolveDateRange.
std::optional<DateRange> ResolveYearStart(int code, xb::Date today);

// Day of the week of `d`, 1 for Monday to 7 for Sunday.
int DayOfWeek(xb::Date d);

// Number of days in `month` (1..12) of `year`, by the Gregorian calendar; throws
// xb::XBaseError for a month outside 1..12.
int DaysInMonth(int year, int month);

}  // namespace orv::reports
