#include "data/value_convert.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <limits>

#include "data/error.h"

namespace orv::data {

namespace {

[[noreturn]] void Refuse(const QVariant& value, FieldType type, const QString& fieldName) {
  throw DatasetError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                         .arg(value.toString(), FieldTypeName(type), fieldName));
}

bool IsIntegral(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

bool IsFloating(const QVariant& v) {
  int id = v.metaType().id();
  return id == QMetaType::Double || id == QMetaType::Float;
}

// Any numeric, boolean or text value as a 64-bit integer within [lo, hi]; floats are rounded.
qlonglong ToInteger(const QVariant& v, qlonglong lo, qlonglong hi, FieldType type, const QString& name) {
  bool ok = false;
  qlonglong out = 0;
  if (v.metaType().id() == QMetaType::Bool) {
    out = v.toBool() ? 1 : 0;
    ok = true;
  } else if (v.metaType().id() == QMetaType::ULongLong) {
    qulonglong u = v.toULongLong();
    ok = u <= static_cast<qulonglong>(std::numeric_limits<qlonglong>::max());
    out = static_cast<qlonglong>(u);
  } else if (IsIntegral(v)) {
    out = v.toLongLong(&ok);
  } else if (IsFloating(v)) {
    double d = std::round(v.toDouble());
    ok = std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18;
    out = ok ? static_cast<qlonglong>(d) : 0;
  } else {
    out = v.toString().trimmed().toLongLong(&ok);
  }
  if (!ok || out < lo || out > hi) Refuse(v, type, name);
  return out;
}

}  // namespace

QString CutToSize(const QString& text, int size) {
  if (size <= 0 || text.size() <= size) return text;
  qsizetype keep = size;
  if (text.at(keep - 1).isHighSurrogate()) --keep;
  return text.left(keep);
}

namespace {

// True when `value` already is the canonical value of `type` (the common case: a typed setter).
bool IsCanonical(const QVariant& value, FieldType type, int size) {
  switch (value.metaType().id()) {
    case QMetaType::Int: return type == FieldType::Int32;
    case QMetaType::LongLong: return type == FieldType::Int64;
    case QMetaType::Double: return type == FieldType::Float;
    case QMetaType::QString: return type == FieldType::String && (size <= 0 || value.toString().size() <= size);
    case QMetaType::QDate: return type == FieldType::Date && value.toDate().isValid();
    case QMetaType::Bool: return type == FieldType::Boolean;
    default: return false;
  }
}

}  // namespace

QVariant ToFieldValue(const QVariant& value, FieldType type, int size, const QString& fieldName) {
  if (!value.isValid() || value.isNull()) return {};
  if (IsCanonical(value, type, size)) {
    if (type != FieldType::Float || std::isfinite(value.toDouble())) return value;
  }
  const bool isText = value.metaType().id() == QMetaType::QString;
  if (isText && type != FieldType::String && value.toString().trimmed().isEmpty()) return {};
  switch (type) {
    case FieldType::Int32:
      return QVariant(static_cast<int>(ToInteger(value, std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max(), type, fieldName)));
    case FieldType::Int64:
      return QVariant(ToInteger(value, std::numeric_limits<qlonglong>::min(),
                                std::numeric_limits<qlonglong>::max(), type, fieldName));
    case FieldType::Float: {
      bool ok = false;
      double d = isText ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
      if (value.metaType().id() == QMetaType::Bool) {
        d = value.toBool() ? 1 : 0;
        ok = true;
      }
      if (!ok || !std::isfinite(d)) Refuse(value, type, fieldName);
      return QVariant(d);
    }
    case FieldType::String:
      return QVariant(CutToSize(isText ? value.toString() : ValueText(value, [&] {
        if (value.metaType().id() == QMetaType::QDate) return FieldType::Date;
        if (value.metaType().id() == QMetaType::Bool) return FieldType::Boolean;
        if (IsFloating(value)) return FieldType::Float;
        return FieldType::Int64;
      }()), size));
    case FieldType::Date: {
      QDate d;
      if (value.metaType().id() == QMetaType::QDate) d = value.toDate();
      else if (value.metaType().id() == QMetaType::QDateTime) d = value.toDateTime().date();
      else if (isText) {
        const QString t = value.toString().trimmed();
        d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid() && t.size() == 8) d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
      }
      if (!d.isValid()) Refuse(value, type, fieldName);
      return QVariant(d);
    }
    case FieldType::Boolean: {
      if (value.metaType().id() == QMetaType::Bool) return value;
      if (IsIntegral(value)) return QVariant(value.toLongLong() != 0);
      if (isText) {
        const QChar c = value.toString().trimmed().at(0).toUpper();
        if (c == u'T' || c == u'Y') return QVariant(true);
        if (c == u'F' || c == u'N') return QVariant(false);
      }
      Refuse(value, type, fieldName);
    }
  }
  return {};
}

QString ValueText(const QVariant& value, FieldType type) {
  if (!value.isValid() || value.isNull()) return {};
  switch (type) {
    case FieldType::Int32:
    case FieldType::Int64: return QString::number(value.toLongLong());
    case FieldType::Float: return QString::number(value.toDouble(), 'g', 15);
    case FieldType::String: return value.toString();
    case FieldType::Date: return value.toDate().toString(Qt::ISODate);
    case FieldType::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  }
  return {};
}

bool SameValue(const QVariant& a, const QVariant& b, FieldType type) {
  const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
  if (an || bn) return an == bn;
  switch (type) {
    case FieldType::Int32:
    case FieldType::Int64: return a.toLongLong() == b.toLongLong();
    case FieldType::Float: return a.toDouble() == b.toDouble();
    case FieldType::String: return a.toString() == b.toString();
    case FieldType::Date: return a.toDate() == b.toDate();
    case FieldType::Boolean: return a.toBool() == b.toBool();
  }
  return false;
}

}  // namespace orv::data
