#include "reporting/table_source.h"

#include "reporting/error.h"

namespace orv::reporting {

void TableSource::AddField(const QString& name, FieldKind kind, const QString& displayFormat) {
  if (!cells_.empty())
    throw ReportError(QString("dataset %1: field %2 added after the first row").arg(name_, name));
  names_.push_back(name);
  kinds_.push_back(kind);
  formats_.push_back(displayFormat);
}

void TableSource::AddRow(const QVariantList& values) {
  const qsizetype n = names_.size();
  if (values.size() > n)
    throw ReportError(QString("dataset %1: row has %2 values for %3 fields")
                          .arg(name_).arg(values.size()).arg(n));
  const size_t base = cells_.size();
  cells_.resize(base + n);
  for (qsizetype i = 0; i < values.size(); ++i) cells_[base + i] = values[i];
}

int TableSource::rowCount() const {
  return names_.isEmpty() ? 0 : static_cast<int>(cells_.size() / names_.size());
}

QVariant TableSource::value(int row, int field) const {
  return cells_.at(static_cast<size_t>(row) * names_.size() + field);
}

}  // namespace orv::reporting
