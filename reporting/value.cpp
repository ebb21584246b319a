#include "reporting/value.h"

#include <cmath>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace orv::reporting {

namespace {
const QDate kEpoch(1899, 12, 30);
}

double DateTimeToSerial(const QDateTime& dt) {
  const double days = static_cast<double>(kEpoch.daysTo(dt.date()));
  const double secs = dt.time().isValid() ? dt.time().msecsSinceStartOfDay() / 86400000.0 : 0;
  return days + secs;
}

DateAndTime SplitSerial(double serial) {
  const double day = std::floor(serial);
  const auto ms = static_cast<int>(std::llround((serial - day) * 86400000.0));
  const QDate d = kEpoch.addDays(static_cast<qint64>(day));
  if (ms >= 86400000) return {d.addDays(1), QTime(0, 0)};
  return {d, QTime::fromMSecsSinceStartOfDay(ms)};
}

QDateTime SerialToDateTime(double serial) {
  const DateAndTime dt = SplitSerial(serial);
  return QDateTime(dt.date, dt.time);
}

Value Value::FromVariant(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      return Number(v.toDouble());
    case QMetaType::Bool:
      return Bool(v.toBool());
    case QMetaType::QDate:
      return Date(static_cast<double>(kEpoch.daysTo(v.toDate())));
    case QMetaType::QDateTime:
      return DateTime(DateTimeToSerial(v.toDateTime()));
    case QMetaType::QTime:
      return DateTime(v.toTime().msecsSinceStartOfDay() / 86400000.0);
    case QMetaType::QString:
      return Text(v.toString());
    default:
      return Text(v.toString());
  }
}

Value Value::FromJulianDay(qint64 julianDay) {
  return Date(static_cast<double>(kEpoch.daysTo(QDate::fromJulianDay(julianDay))));
}

double Value::toNumber() const {
  switch (kind_) {
    case Kind::Null: return 0;
    case Kind::String: {
      bool ok = false;
      const double d = str_.trimmed().toDouble(&ok);
      return ok ? d : 0;
    }
    default: return num_;
  }
}

bool Value::toBool() const {
  switch (kind_) {
    case Kind::Null: return false;
    case Kind::String:
      return !str_.isEmpty() && QStringLiteral("TtYy").contains(str_[0]);
    default: return num_ != 0;
  }
}

QString Value::toText() const {
  switch (kind_) {
    case Kind::Null: return {};
    case Kind::String: return str_;
    case Kind::Bool: return num_ != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Number: {
      if (std::isfinite(num_) && num_ == std::trunc(num_) && std::fabs(num_) < 1e15)
        return QString::number(static_cast<qint64>(num_));
      return QString::number(num_, 'g', 15);
    }
    case Kind::Date: return SplitSerial(num_).date.toString(QStringLiteral("dd/MM/yyyy"));
    case Kind::DateTime: {
      const DateAndTime dt = SplitSerial(num_);
      const QString time = dt.time.toString(QStringLiteral("hh:mm:ss"));
      if (num_ >= 0 && num_ < 1) return time;
      return dt.date.toString(QStringLiteral("dd/MM/yyyy")) + u' ' + time;
    }
  }
  return {};
}

bool Value::operator==(const Value& other) const {
  if (kind_ == Kind::Null || other.kind_ == Kind::Null) return kind_ == other.kind_;
  if (kind_ == Kind::String || other.kind_ == Kind::String) {
    if (kind_ == other.kind_) return str_ == other.str_;
    return toText() == other.toText();
  }
  return num_ == other.num_;
}

}  // namespace orv::reporting
