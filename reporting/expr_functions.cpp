#include "reporting/expr_functions.h"

#include <cmath>

#include <QDate>
#include <QDateTime>

#include "reporting/error.h"
#include "reporting/expression.h"
#include "reporting/formatting.h"

namespace orv::reporting {

namespace {

enum Fn {
  kIif, kCopy, kPos, kLength, kTrim, kTrimLeft, kTrimRight, kUpperCase, kLowerCase,
  kIntToStr, kFloatToStr, kStrToInt, kStrToFloat, kFormatFloat, kFormatDateTime, kDateToStr,
  kTimeToStr, kRound, kTrunc, kFrac, kInt, kAbs, kYearOf, kMonthOf, kDayOf, kStringOfChar,
  kIsNull, kFnCount
};

struct FnInfo {
  const char* name;
  int minArgs, maxArgs;
};

constexpr FnInfo kFns[kFnCount] = {
    {"IIF", 3, 3},        {"Copy", 2, 3},         {"Pos", 2, 2},       {"Length", 1, 1},
    {"Trim", 1, 1},       {"TrimLeft", 1, 1},     {"TrimRight", 1, 1}, {"UpperCase", 1, 1},
    {"LowerCase", 1, 1},  {"IntToStr", 1, 1},     {"FloatToStr", 1, 1}, {"StrToInt", 1, 1},
    {"StrToFloat", 1, 1}, {"FormatFloat", 2, 2},  {"FormatDateTime", 2, 2},
    {"DateToStr", 1, 1},  {"TimeToStr", 1, 1},    {"Round", 1, 2},     {"Trunc", 1, 1},
    {"Frac", 1, 1},       {"Int", 1, 1},          {"Abs", 1, 1},       {"YearOf", 1, 1},
    {"MonthOf", 1, 1},    {"DayOf", 1, 1},        {"StringOfChar", 2, 2}, {"IsNull", 1, 1},
};

double ToInteger(const Value& v, const char* fn) {
  if (v.kind() == Value::Kind::String) {
    bool ok = false;
    const double d = v.text().trimmed().toDouble(&ok);
    if (!ok) throw ReportError(QString("%1: \"%2\" is not a number").arg(fn, v.text()));
    return d;
  }
  return v.toNumber();
}

}  // namespace

int FunctionId(const QString& name) {
  for (int i = 0; i < kFnCount; ++i)
    if (name.compare(QLatin1String(kFns[i].name), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int AggregateId(const QString& name) {
  static const char* kNames[] = {"SUM", "COUNT", "AVG", "MIN", "MAX"};
  for (int i = 0; i < 5; ++i)
    if (name.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString CheckArity(int id, int count) {
  const FnInfo& f = kFns[id];
  if (count >= f.minArgs && count <= f.maxArgs) return {};
  if (f.minArgs == f.maxArgs)
    return QString("%1 takes %2 argument(s), not %3").arg(f.name).arg(f.minArgs).arg(count);
  return QString("%1 takes %2 to %3 arguments, not %4")
      .arg(f.name).arg(f.minArgs).arg(f.maxArgs).arg(count);
}

bool IsIif(int id) { return id == kIif; }

Value CallFunction(int id, const std::vector<Value>& a) {
  switch (id) {
    case kCopy: {
      const QString s = a[0].toText();
      const auto from = static_cast<qsizetype>(a[1].toNumber());
      const qsizetype count = a.size() > 2 ? static_cast<qsizetype>(a[2].toNumber()) : s.size();
      if (from < 1 || count <= 0 || from > s.size()) return Value::Text({});
      return Value::Text(s.mid(from - 1, count));
    }
    case kPos: return Value::Number(static_cast<double>(a[1].toText().indexOf(a[0].toText()) + 1));
    case kLength: return Value::Number(static_cast<double>(a[0].toText().size()));
    case kTrim: return Value::Text(a[0].toText().trimmed());
    case kTrimLeft: {
      const QString s = a[0].toText();
      qsizetype i = 0;
      while (i < s.size() && s[i].isSpace()) ++i;
      return Value::Text(s.mid(i));
    }
    case kTrimRight: {
      QString s = a[0].toText();
      qsizetype n = s.size();
      while (n > 0 && s[n - 1].isSpace()) --n;
      s.truncate(n);
      return Value::Text(s);
    }
    case kUpperCase: return Value::Text(a[0].toText().toUpper());
    case kLowerCase: return Value::Text(a[0].toText().toLower());
    case kIntToStr: return Value::Text(QString::number(std::trunc(a[0].toNumber()), 'f', 0));
    case kFloatToStr: return Value::Text(Value::Number(a[0].toNumber()).toText());
    case kStrToInt: return Value::Number(std::trunc(ToInteger(a[0], "StrToInt")));
    case kStrToFloat: return Value::Number(ToInteger(a[0], "StrToFloat"));
    case kFormatFloat: return Value::Text(FormatFloat(a[0].toText(), a[1].toNumber()));
    case kFormatDateTime: return Value::Text(FormatDateTime(a[0].toText(), a[1].toNumber()));
    case kDateToStr: return Value::Text(Value::Date(std::floor(a[0].toNumber())).toText());
    case kTimeToStr: {
      const double n = a[0].toNumber();
      return Value::Text(Value::DateTime(n - std::floor(n)).toText());
    }
    case kRound: {
      const int places = a.size() > 1 ? static_cast<int>(a[1].toNumber()) : 0;
      const double f = std::pow(10.0, places);
      return Value::Number(std::round(a[0].toNumber() * f) / f);
    }
    case kTrunc:
    case kInt: return Value::Number(std::trunc(a[0].toNumber()));
    case kFrac: {
      const double n = a[0].toNumber();
      return Value::Number(n - std::trunc(n));
    }
    case kAbs: return Value::Number(std::fabs(a[0].toNumber()));
    case kYearOf: return Value::Number(SplitSerial(a[0].toNumber()).date.year());
    case kMonthOf: return Value::Number(SplitSerial(a[0].toNumber()).date.month());
    case kDayOf: return Value::Number(SplitSerial(a[0].toNumber()).date.day());
    case kStringOfChar: {
      const QString c = a[0].toText();
      const int n = static_cast<int>(a[1].toNumber());
      if (c.isEmpty() || n <= 0) return Value::Text({});
      return Value::Text(QString(std::min(n, 32767), c[0]));
    }
    case kIsNull: return Value::Bool(a[0].isNull());
    default: throw ReportError(QString("function %1 cannot be called here").arg(id));
  }
}

}  // namespace orv::reporting
