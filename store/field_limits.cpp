#include "store/field_limits.h"

#include <QStringList>
#include <cmath>

#include "data/dbf_dataset.h"
#include "store/error.h"
#include "xbase/table.h"

namespace orv::store {

namespace {

int64_t Pow10(int n) {
  int64_t v = 1;
  for (int i = 0; i < n && i < 18; ++i) v *= 10;
  return v;
}

QString FileName(const data::DbfDataset& ds) { return QString::fromStdString(ds.path().filename().string()); }

}  // namespace

int64_t SmallestFitting(int length) { return length <= 1 ? 0 : -(Pow10(length - 1) - 1); }

int64_t LargestFitting(int length) { return length >= 19 ? INT64_MAX : Pow10(length) - 1; }

void CheckNumbersFit(data::DbfDataset& ds) {
  const xb::Table* table = ds.table();
  if (!table) return;
  for (int i = 0; i < ds.FieldCount(); ++i) {
    const data::Field& f = ds.field(i);
    if (f.kind() != data::FieldKind::Data || f.IsNull()) continue;
    if (f.type() != data::FieldType::Int32 && f.type() != data::FieldType::Int64 && f.type() != data::FieldType::Float) continue;
    const int at = table->FieldIndex(f.name().toStdString());
    if (at < 0) continue;
    const xb::FieldDef& def = table->fields()[static_cast<size_t>(at)];
    if (def.type != xb::FieldType::Numeric && def.type != xb::FieldType::Float) continue;
    if (def.decimals != 0) continue;  // no such field among the own tables; the engine checks these
    const int64_t low = SmallestFitting(def.length), high = LargestFitting(def.length);
    const QString range = QStringLiteral("%1 of %2 holds whole numbers of %3 digits, %4 to %5")
                              .arg(f.name(), FileName(ds)).arg(def.length).arg(low).arg(high);
    if (f.type() == data::FieldType::Float) {
      const double v = f.AsFloat();
      if (v != std::floor(v) || !std::isfinite(v))
        throw StoreError(QStringLiteral("%1 is not a whole number: %2").arg(f.AsString(), range));
      if (v < static_cast<double>(low) || v > static_cast<double>(high))
        throw StoreError(QStringLiteral("%1 does not fit: %2").arg(QString::number(v, 'f', 0), range));
    } else {
      const int64_t v = f.AsLargeInt();
      if (v < low || v > high) throw StoreError(QStringLiteral("%1 does not fit: %2").arg(v).arg(range));
    }
  }
}

void SetNumberList(data::Field& field, const std::vector<int64_t>& numbers) {
  QStringList parts;
  parts.reserve(static_cast<qsizetype>(numbers.size()));
  for (int64_t n : numbers) parts.push_back(QString::number(n));
  const QString text = parts.join(QLatin1Char(','));
  if (field.size() > 0 && text.size() > field.size())
    throw StoreError(QStringLiteral("The list of %1 needs %2 characters but the field holds %3: choose fewer")
                         .arg(field.name())
                         .arg(text.size())
                         .arg(field.size()));
  field.SetAsString(text);
}

}  // namespace orv::store
