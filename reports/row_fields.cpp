#include "reports/row_fields.h"

#include <limits>

#include "xbase/error.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports {

RowFields::RowFields(const xb::Table& table, const FieldList& list) : codec_(&table.codec()) {
  defs_.reserve(list.names().size());
  for (size_t n = 0; n < list.names().size(); ++n) {
    const std::string& name = list.names()[n];
    const int i = table.FieldIndex(name);
    if (i < 0 && list.optional(static_cast<int>(n))) {
      defs_.push_back(nullptr);
      continue;
    }
    if (i < 0) throw xb::XBaseError("field " + name + " not found in " + table.path().filename().string());
    defs_.push_back(&table.fields()[static_cast<size_t>(i)]);
  }
}

double RowView::operator[](NumberField f) const { return xb::GetNumber(record, (*fields)[f.index]).value_or(0); }

int32_t RowView::operator[](IntField f) const {
  const xb::FieldDef& def = (*fields)[f.index];
  const int64_t v = xb::GetInteger(record, def).value_or(0);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw xb::XBaseError("value of field " + def.name + " does not fit a 32-bit integer");
  return static_cast<int32_t>(v);
}

std::optional<xb::Date> RowView::operator[](DateField f) const {
  if (!fields->Has(f.index)) return std::nullopt;
  return xb::GetDate(record, (*fields)[f.index]);
}

QString RowView::operator[](TextField f) const {
  if (!fields->Has(f.index)) return {};
  return QString::fromStdString(xb::GetTrimmedText(record, (*fields)[f.index], fields->codec()));
}

}  // namespace orv::reports
