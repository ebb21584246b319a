#include "reports/row_fields.h"

#include <limits>

#include "xbase/error.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports {

RowFields::RowFields(const xb::Table& table, const std::vector<std::string>& names) : codec_(&table.codec()) {
  defs_.reserve(names.size());
  for (const std::string& name : names) {
    const int i = table.FieldIndex(name);
    if (i < 0) throw xb::XBaseError("field " + name + " not found in " + table.path().filename().string());
    defs_.push_back(&table.fields()[static_cast<size_t>(i)]);
  }
}

double RowView::Number(int i) const { return xb::GetNumber(record, (*fields)[i]).value_or(0); }

int32_t RowView::Int(int i) const {
  const xb::FieldDef& f = (*fields)[i];
  const int64_t v = xb::GetInteger(record, f).value_or(0);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw xb::XBaseError("value of field " + f.name + " does not fit a 32-bit integer");
  return static_cast<int32_t>(v);
}

std::optional<xb::Date> RowView::Date(int i) const { return xb::GetDate(record, (*fields)[i]); }

QString RowView::Text(int i) const {
  return QString::fromStdString(xb::GetTrimmedText(record, (*fields)[i], fields->codec()));
}

}  // namespace orv::reports
