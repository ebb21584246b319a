/*
 * Resolves a FieldList against one opened table and reads typed values from raw records through
 * it. The constructor does every name lookup once. RowView's operators then index by handle:
 * checked number fields take the values a scan already parsed, and other fields are parsed from
 * the record.
 */
#include "reports/core/row_fields.h"

#include <limits>

#include "xbase/error.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports {

RowFields::RowFields(const xb::Table& table, const FieldList& list) : codec_(&table.codec()) {
  defs_.reserve(list.names().size());
  numbers_.resize(list.names().size());
  // Sized for every declared field in advance, so handle indexes line up even where an optional
  // field is skipped.
  slots_.resize(list.names().size(), -1);
  for (size_t k = 0; k < list.names().size(); ++k) {
    const std::string& name = list.names()[k];
    const int i = table.FieldIndex(name);
    if (i < 0 && list.optional(static_cast<int>(k))) {
      defs_.push_back(nullptr);
      continue;
    }
    if (i < 0) throw xb::XBaseError("field " + name + " not found in " + table.path().filename().string());
    const xb::FieldDef& def = table.fields()[static_cast<size_t>(i)];
    defs_.push_back(&def);
    // A handle of another type than its field fails on every read; such a field is not checked.
    const bool number = def.type == xb::FieldType::Numeric || def.type == xb::FieldType::Float;
    switch (list.kinds()[k]) {
      case FieldList::Kind::Number:
        numbers_[k] = xb::NumberReader(def);
        // Only Number fields get a value slot. Int fields are checked but always read from the
        // record.
        if (number) slots_[k] = check_.Add(def, xb::FieldCheck::Kind::Number);
        break;
      case FieldList::Kind::Int:
        numbers_[k] = xb::NumberReader(def);
        if (number) check_.Add(def, xb::FieldCheck::Kind::Int32);
        break;
      case FieldList::Kind::Date:
        if (def.type == xb::FieldType::Date) check_.Add(def, xb::FieldCheck::Kind::Date);
        break;
      case FieldList::Kind::Text: break;
    }
  }
}

double RowView::operator[](NumberField f) const {
  const int slot = fields->valueSlot(f.index);
  // The scanned value is used when the row carries values and the field has a slot; otherwise the
  // record is parsed, and a blank gives 0.
  return values && slot >= 0 ? values[slot] : fields->numbers(f.index).NumberOr0(record);
}

int32_t RowView::operator[](IntField f) const {
  // Read as 64-bit first, so a value past the 32-bit range is refused instead of truncated.
  const int64_t v = fields->numbers(f.index).IntegerOr0(record);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw xb::XBaseError("value of field " + (*fields)[f.index].name + " does not fit a 32-bit integer");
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

std::string_view RowView::Stored(TextField f) const {
  if (!fields->Has(f.index)) return {};
  return xb::FieldBytes(record, (*fields)[f.index]);
}

}  // namespace orv::reports
