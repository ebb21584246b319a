#pragma once
// The value of an expression: null, number, text, truth value or a date-time held as a day
// serial (days since 1899-12-30, the fraction being the time of day, as spreadsheets count).
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

namespace orv::reporting {

class Value {
 public:
  enum class Kind : unsigned char { Null, Number, String, Bool, Date, DateTime };

  Value() = default;
  static Value Number(double v) { return Value(Kind::Number, v); }
  static Value Text(QString s) { Value r(Kind::String, 0); r.str_ = std::move(s); return r; }
  static Value Bool(bool b) { return Value(Kind::Bool, b ? 1 : 0); }
  static Value Date(double serial) { return Value(Kind::Date, serial); }
  static Value DateTime(double serial) { return Value(Kind::DateTime, serial); }
  // Converts a dataset value: integers and floats to Number, QString to String, QDate,
  // QDateTime and QTime to dates, bool to Bool, null or invalid to Null.
  static Value FromVariant(const QVariant& v);
  // A date stored as its Julian day, as FromVariant reads the QDate of that day.
  static Value FromJulianDay(qint64 julianDay);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isNumeric() const { return kind_ == Kind::Number || kind_ == Kind::Bool; }
  bool isDate() const { return kind_ == Kind::Date || kind_ == Kind::DateTime; }
  // Number, truth value or day serial; text that reads as a number gives that number; else 0.
  double toNumber() const;
  // True for a true Bool, a non-zero number, or a text starting with T, t, Y or y.
  bool toBool() const;
  // The text form with the default formats (dates as dd/MM/yyyy, times as hh:mm:ss).
  QString toText() const;
  const QString& text() const { return str_; }  // the text of a String value

  // Equality as the group and link comparisons need it: numbers and dates by value, texts
  // exactly, null equal only to null.
  bool operator==(const Value& other) const;

 private:
  Value(Kind k, double n) : kind_(k), num_(n) {}
  Kind kind_ = Kind::Null;
  double num_ = 0;
  QString str_;
};

// A day serial as the calendar date and time of day it holds. No time zone is involved: a
// serial is wall-clock time as the tables store it, and formatting it needs no zone lookup.
struct DateAndTime {
  QDate date;
  QTime time;
};
DateAndTime SplitSerial(double serial);

// Day serial of a date-time and back.
double DateTimeToSerial(const QDateTime& dt);
QDateTime SerialToDateTime(double serial);

}  // namespace orv::reporting
