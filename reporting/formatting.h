#pragma once
// Display formats of numbers and dates, written the way report designers write them:
// "#,##0.00" for numbers, "dd/mm/yyyy hh:nn" for dates. Separators are always "." and ",".
#include <QString>

#include "reporting/value.h"

namespace orv::reporting {

// Formats `x` by a number pattern: "0" a digit always shown, "#" a digit shown when
// significant, "." the decimal point, "," anywhere in the integer part turns on thousands
// grouping, quoted text ('..' or "..") and other characters are copied; up to three sections
// "positive;negative;zero". An empty pattern gives the plain number.
QString FormatFloat(const QString& pattern, double x);

// Formats a day serial: yyyy yy mmmm mmm mm m dddd ddd dd d hh h nn n ss s zzz am/pm ampm,
// quoted text copied; "mm" right after an hour means minutes. Empty: dd/mm/yyyy [hh:nn:ss].
QString FormatDateTime(const QString& pattern, double serial);

// A value as text under a display format: numbers by FormatFloat, dates by FormatDateTime,
// anything else (or an empty format) by Value::toText.
QString FormatValue(const Value& v, const QString& format);

}  // namespace orv::reporting
