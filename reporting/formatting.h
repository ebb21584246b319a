#pragma once
// Display formats of numbers and dates, written the way report designers write them:
// "#,##0.00" for numbers, "dd/mm/yyyy hh:nn" for dates. Separators are always "." and ",".
#include <optional>
#include <vector>

#include <QString>

#include "reporting/value.h"

namespace orv::reporting {

// Formats `x` by a number pattern: "0" a digit always shown, "#" a digit shown when
// significant, "." the decimal point, "," anywhere in the integer part turns on thousands
// grouping, quoted text ('..' or "..") and other characters are copied; up to three sections
// "positive;negative;zero". An empty pattern gives the plain number.
QString FormatFloat(const QString& pattern, double x);

// A number pattern parsed once, for formatting many numbers by it: Format(x) gives what
// FormatFloat(pattern, x) gives.
class NumberFormat {
 public:
  explicit NumberFormat(const QString& pattern);
  QString Format(double x) const;

  struct Section {  // one section of the pattern: literal text around the digits
    QString prefix, suffix;
    int minInt = 0;  // '0' before the point
    int minDec = 0;  // '0' after the point
    int maxDec = 0;  // '0' or '#' after the point
    bool grouping = false;
    bool hasDigits = false;
  };

 private:
  bool plain_;                        // an empty pattern: the number as Value::toText gives it
  Section positive_;
  std::optional<Section> negative_;   // a non-empty second section
  std::optional<Section> zero_;       // a non-empty third section
  double scale_ = 1;                  // 10 to the positive section's decimals, for the rounding
};

// Formats a day serial: yyyy yy mmmm mmm mm m dddd ddd dd d hh h nn n ss s zzz am/pm ampm,
// quoted text copied; "mm" right after an hour means minutes. Empty: dd/mm/yyyy [hh:nn:ss].
QString FormatDateTime(const QString& pattern, double serial);

// A date pattern parsed once, for formatting many serials by it: Format(serial) gives what
// FormatDateTime(pattern, serial) gives.
class DateTimeFormat {
 public:
  explicit DateTimeFormat(const QString& pattern);
  QString Format(double serial) const;

 private:
  enum class Field : unsigned char {
    Literal, ShortYear, Year, Month, ShortMonth, LongMonth, Day, ShortDay, LongDay,
    Hour, Minute, Second, Millisecond, HalfLower, HalfUpper,  // Half: "am"/"pm" or "AM"/"PM"
  };
  struct Piece {
    Field field;
    int width;     // a number's digits at least, zero-padded
    QString text;  // Literal
  };
  bool plain_;           // an empty pattern: the serial as Value::toText gives it
  bool twelve_ = false;  // the pattern asks for a 12-hour clock
  std::vector<Piece> pieces_;
};

// A value as text under a display format: numbers by FormatFloat, dates by FormatDateTime,
// anything else (or an empty format) by Value::toText.
QString FormatValue(const Value& v, const QString& format);

}  // namespace orv::reporting
