#include "reports/filters/date_ranges.h"

#include <cstdio>
#include <string>

#include "xbase/error.h"

namespace orv::reports {

namespace {

// The calendar the date edits, the DTOS texts and the tables can hold.
xb::Date FirstSupportedDay() { return xb::Date::FromYmd(1, 1, 1); }
xb::Date LastSupportedDay() { return xb::Date::FromYmd(9999, 12, 31); }

bool Supported(xb::Date d) { return d >= FirstSupportedDay() && d <= LastSupportedDay(); }

std::string IsoText(xb::Date d) {
  int y, m, day;
  d.ToYmd(&y, &m, &day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
  return buf;
}

// Today must be a calendar day we can split into year, month and day without overflow.
void RequireSupportedToday(xb::Date today) {
  if (!Supported(today)) {
    throw xb::XBaseError("Cannot compute a relative date range from day number " +
                         std::to_string(today.jdn) + ": it is outside the years 1 to 9999");
  }
}

// A period that spills past year 1 or 9999 cannot be shown, stored or queried; say so
// rather than hand on a day no date edit or DTOS text can hold.
DateRange RequireSupported(DateRange range, const char* what, int code, xb::Date today) {
  if (!Supported(range.from) || !Supported(range.to)) {
    throw xb::XBaseError(std::string("The ") + what + " for code " + std::to_string(code) +
                         " on " + IsoText(today) + " falls outside the years 1 to 9999");
  }
  return range;
}

DateRange WholeDays(xb::Date from, xb::Date to) { return DateRange{from, to, kEndOfDayMillis}; }

DateRange WholeMonth(int year, int month) {
  return WholeDays(xb::Date::FromYmd(year, month, 1),
                   xb::Date::FromYmd(year, month, DaysInMonth(year, month)));
}

DateRange WholeYear(int year) {
  return WholeDays(xb::Date::FromYmd(year, 1, 1), xb::Date::FromYmd(year, 12, 31));
}

xb::Date AddDays(xb::Date d, int days) { return xb::Date{d.jdn + days}; }

}  // namespace

int DayOfWeek(xb::Date d) {
  // Julian day 0 was a Monday.
  int from_monday = d.jdn % 7;
  if (from_monday < 0) from_monday += 7;
  return from_monday + 1;
}

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) {
    throw xb::XBaseError("There is no month " + std::to_string(month) + " in a year");
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[month - 1];
}

std::optional<DateRange> ResolveDateRange(int code, xb::Date today) {
  if (code < kToday || code > kLastYear) return std::nullopt;
  RequireSupportedToday(today);
  int year, month, day;
  today.ToYmd(&year, &month, &day);
  xb::Date monday = AddDays(today, 1 - DayOfWeek(today));

  DateRange range;
  switch (code) {
    case kToday: range = WholeDays(today, today); break;
    case kYesterday: range = WholeDays(AddDays(today, -1), AddDays(today, -1)); break;
    case kCurrentWeek: range = WholeDays(monday, AddDays(monday, 6)); break;
    // The Sunday before this Monday closes last week, whatever month it falls in.
    case kLastWeek: range = WholeDays(AddDays(monday, -7), AddDays(monday, -1)); break;
    case kCurrentMonth: range = WholeMonth(year, month); break;
    case kLastMonth:
      range = month == 1 ? WholeMonth(year - 1, 12) : WholeMonth(year, month - 1);
      break;
    case kCurrentYear: range = WholeYear(year); break;
    default: range = WholeYear(year - 1); break;  // kLastYear
  }
  return RequireSupported(range, "date range", code, today);
}

std::optional<DateRange> ResolveYearStart(int code, xb::Date today) {
  if (code != kYearStartCurrentYear && code != kYearStartLastYear) return std::nullopt;
  RequireSupportedToday(today);
  int year = today.Year() - (code == kYearStartLastYear ? 1 : 0);
  // FromYmd takes year 0 arithmetically; the range check below rejects it.
  xb::Date start = xb::Date::FromYmd(year, 1, 1);
  return RequireSupported(DateRange{start, start, 0}, "year start", code, today);
}

}  // namespace orv::reports
