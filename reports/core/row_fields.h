#pragma once
// The fields a module reads from one branch table, declared once as typed handles
// (`auto total = fields.Number("TOTAL")`), resolved once per opened table, and typed reads of a
// raw record through them (no lookup by name and no allocation for numbers).
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/date.h"
#include "xbase/field.h"
#include "xbase/number_reader.h"
#include "xbase/scan.h"

namespace xb {
class Codec;
class Table;
}  // namespace xb

namespace orv::reports {

// Handles of declared fields; each reads its field through RowView in its own type.
struct NumberField { int index; };  // money and quantities: blank reads 0
struct IntField { int index; };     // 32-bit signed: blank reads 0; throws when it does not fit
struct DateField { int index; };    // blank reads nullopt
struct TextField { int index; };    // trailing blanks removed

// The fields a module reads from one table, in declaration order.
class FieldList {
 public:
  enum class Kind { Number, Int, Date, Text };

  NumberField Number(std::string name) { return {Add(std::move(name), Kind::Number)}; }
  IntField Int(std::string name) { return {Add(std::move(name), Kind::Int)}; }
  DateField Date(std::string name) { return {Add(std::move(name), Kind::Date)}; }
  TextField Text(std::string name) { return {Add(std::move(name), Kind::Text)}; }
  // Fields some versions of a table lack: a table without them still resolves, and they read
  // as blank there (RowView::Has tells).
  DateField OptionalDate(std::string name) { return {Add(std::move(name), Kind::Date, true)}; }
  TextField OptionalText(std::string name) { return {Add(std::move(name), Kind::Text, true)}; }
  const std::vector<std::string>& names() const { return names_; }
  const std::vector<Kind>& kinds() const { return kinds_; }  // of each name, as declared
  bool optional(int i) const { return optional_[static_cast<size_t>(i)]; }

 private:
  int Add(std::string name, Kind kind, bool optional = false) {
    names_.push_back(std::move(name));
    kinds_.push_back(kind);
    optional_.push_back(optional);
    return static_cast<int>(names_.size()) - 1;
  }
  std::vector<std::string> names_;
  std::vector<Kind> kinds_;
  std::vector<bool> optional_;
};

class RowFields {
 public:
  // Resolves the fields of `list` in `table`. Throws xb::XBaseError naming the field and the
  // table when one that is not optional is missing. `table` must outlive this object.
  RowFields(const xb::Table& table, const FieldList& list);

  // REQUIRES Has(i).
  const xb::FieldDef& operator[](int i) const { return *defs_[static_cast<size_t>(i)]; }
  // Whether the table has the i-th field (only an optional one can be missing).
  bool Has(int i) const { return defs_[static_cast<size_t>(i)] != nullptr; }
  const xb::Codec& codec() const { return *codec_; }
  // The reader of the i-th field's numbers (REQUIRES: a Number or Int handle's index).
  const xb::NumberReader& numbers(int i) const { return numbers_[static_cast<size_t>(i)]; }
  // The i-th field's slot among check()'s values, or -1 (REQUIRES: a Number handle's index).
  int valueSlot(int i) const { return slots_[static_cast<size_t>(i)]; }
  // The number, integer and date fields of the list: a row whose text in one of them the typed
  // reads refuse is left out of a scan (xb::Scanner) rather than read.
  const xb::FieldCheck& check() const { return check_; }

 private:
  std::vector<const xb::FieldDef*> defs_;
  std::vector<xb::NumberReader> numbers_;  // by field; a default reader for other kinds
  std::vector<int> slots_;                 // by field; -1 but for a checked Number field
  const xb::Codec* codec_;
  xb::FieldCheck check_;
};

// One row of a branch table read through the RowFields of the FieldList its handles come from.
struct RowView {
  const uint8_t* record;
  const RowFields* fields;
  // The row's values of fields->check(), as the scan that checked it kept them
  // (xb::Scanner::Values); null: number fields are read from the record.
  const double* values = nullptr;

  double operator[](NumberField f) const;
  int32_t operator[](IntField f) const;
  std::optional<xb::Date> operator[](DateField f) const;  // nullopt for a missing optional field
  QString operator[](TextField f) const;                  // "" for a missing optional field
  // The field's bytes as stored, blanks and all, not decoded ("" for a missing optional field):
  // for a module that reads a plain ASCII form without making a text of every row.
  std::string_view Stored(TextField f) const;
  bool Has(DateField f) const { return fields->Has(f.index); }
  bool Has(TextField f) const { return fields->Has(f.index); }
};

}  // namespace orv::reports
