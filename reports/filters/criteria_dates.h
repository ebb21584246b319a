#pragma once
// The dates of the "Date:" and "Date2:" criteria as text, the writer and the reader side by
// side. One form whatever the locale of the program that writes or reads it: ISO 8601
// calendar dates, "2016-11-01 - 2016-11-30" for a period and "2016-11-01" for the single-date
// reports. A saved filter is replayed by another program, often under another user and
// locale, so the text must not depend on either.
//
// Reading also takes the forms older installations saved (their system's short date format),
// where the text itself tells the day from the month:
//  - numbers with "/", "." or "-" between them and a four-digit year first (Y M D) or last;
//  - with the year last, day-first and month-first are both tried on every date of the text;
//    the text is read only when exactly one order gives real dates (and, for a period, a
//    first date not after the last), e.g. "01/11/2016 - 30/11/2016" is day-first because 30
//    is no month; "01/02/2016 - 03/04/2016" fits both orders and is refused;
//  - "1 Nov 2016" (day, English month abbreviation, year).
// A two-digit year is refused: its century cannot be told.
#include <QDate>
#include <QString>
#include <optional>

namespace orv::reports {

// Between the first and the last date of a period.
inline constexpr char kCriteriaDateSeparator[] = " - ";

// What a "Date:" text holds: one date, or a period from `from` to `to`.
struct CriteriaDates {
  QDate from;
  std::optional<QDate> to;  // nullopt: one date (the single-date reports)
  friend bool operator==(const CriteriaDates&, const CriteriaDates&) = default;
};

// "yyyy-MM-dd", or "yyyy-MM-dd - yyyy-MM-dd" when `to` is given. REQUIRES valid dates with
// years 1..9999 and to >= from; throws CriteriaError otherwise. Independent of QLocale.
QString CriteriaDateText(QDate from, std::optional<QDate> to);

// Reads what CriteriaDateText writes (and the older forms above); surrounding blanks are
// ignored. Throws CriteriaError naming `criterion` and quoting `text` for an empty text, a text
// that is no date or period, a day the calendar lacks, a two-digit year, an order of day and
// month the text does not settle, and a period that ends before it starts.
CriteriaDates ParseCriteriaDates(const QString& criterion, const QString& text);

}  // namespace orv::reports
