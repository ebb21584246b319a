#include "data/dbf_values.h"

#include <QDate>

#include "data/error.h"
#include "data/value_convert.h"
#include "data/xb_date.h"
#include "xbase/date.h"
#include "xbase/table.h"

namespace orv::data {

FieldType DatasetTypeFor(const xb::FieldDef& f, int* size) {
  *size = 0;
  switch (f.type) {
    case xb::FieldType::Character:
      *size = f.length;
      return FieldType::String;
    case xb::FieldType::Memo:
      return FieldType::String;
    case xb::FieldType::Numeric:
    case xb::FieldType::Float:
      if (f.decimals > 0) return FieldType::Float;
      return f.length <= 9 ? FieldType::Int32 : FieldType::Int64;
    case xb::FieldType::Date:
      return FieldType::Date;
    case xb::FieldType::Logical:
      return FieldType::Boolean;
  }
  return FieldType::String;
}

bool CanStandFor(FieldType type, int size, const xb::FieldDef& f, QString* why) {
  const QString typeText = QStringLiteral("%1(%2,%3)").arg(QChar(static_cast<char>(f.type))).arg(f.length).arg(f.decimals);
  bool ok = false;
  switch (type) {
    case FieldType::String:
      ok = (f.type == xb::FieldType::Character && size == f.length) || (f.type == xb::FieldType::Memo && size == 0);
      break;
    case FieldType::Int32:
    case FieldType::Int64:
      ok = (f.type == xb::FieldType::Numeric || f.type == xb::FieldType::Float) && f.decimals == 0;
      break;
    case FieldType::Float:
      ok = f.type == xb::FieldType::Numeric || f.type == xb::FieldType::Float;
      break;
    case FieldType::Date:
      ok = f.type == xb::FieldType::Date;
      break;
    case FieldType::Boolean:
      ok = f.type == xb::FieldType::Logical;
      break;
  }
  if (!ok) {
    *why = QStringLiteral("declared %1%2 but the file has %3")
               .arg(FieldTypeName(type), type == FieldType::String ? QStringLiteral("(%1)").arg(size) : QString(), typeText);
  }
  return ok;
}

QVariant ReadDbfValue(xb::Table& table, const uint8_t* record, const xb::FieldDef& f, FieldType type) {
  switch (f.type) {
    case xb::FieldType::Character:
      return QVariant(QString::fromStdString(xb::GetTrimmedText(record, f, table.codec())));
    case xb::FieldType::Memo:
      return QVariant(QString::fromStdString(table.ReadMemo(record, f)));
    case xb::FieldType::Numeric:
    case xb::FieldType::Float: {
      if (type == FieldType::Float) {
        std::optional<double> v = xb::GetNumber(record, f);
        return v ? QVariant(*v) : QVariant();
      }
      std::optional<int64_t> v = xb::GetInteger(record, f);
      return v ? ToFieldValue(QVariant(static_cast<qlonglong>(*v)), type, 0, QString::fromStdString(f.name)) : QVariant();
    }
    case xb::FieldType::Date: {
      std::optional<xb::Date> d = xb::GetDate(record, f);
      return d ? QVariant(ToQDate(*d)) : QVariant();
    }
    case xb::FieldType::Logical: {
      const char c = static_cast<char>(record[f.offset]);
      if (c == ' ' || c == '?' || c == '\0') return {};
      return QVariant(xb::GetLogical(record, f));
    }
  }
  return {};
}

void WriteDbfValue(xb::RecordBuffer& buffer, int fileIndex, FieldType type, const QVariant& value,
                   const xb::Codec& codec) {
  const xb::FieldDef& f = buffer.fields()[static_cast<size_t>(fileIndex)];
  if (!value.isValid() || value.isNull()) {
    buffer.SetBlank(fileIndex);
    return;
  }
  if (f.type == xb::FieldType::Memo)
    throw DatasetError(QStringLiteral("Memo field '%1' cannot be written").arg(QString::fromStdString(f.name)));
  switch (type) {
    case FieldType::Int32:
    case FieldType::Int64:
      buffer.SetInteger(fileIndex, value.toLongLong());
      break;
    case FieldType::Float:
      buffer.SetNumber(fileIndex, value.toDouble());
      break;
    case FieldType::String:
      buffer.SetText(fileIndex, value.toString().toStdString(), codec);
      break;
    case FieldType::Date:
      buffer.SetDate(fileIndex, ToXbDate(value.toDate()));
      break;
    case FieldType::Boolean:
      buffer.SetLogical(fileIndex, value.toBool());
      break;
  }
}

}  // namespace orv::data
