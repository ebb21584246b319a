#pragma once
// The fields a module reads from one branch table, resolved once per opened table, and typed
// reads of a raw record through them (no lookup by name and no allocation for numbers).
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xbase/date.h"
#include "xbase/field.h"

namespace xb {
class Codec;
class Table;
}  // namespace xb

namespace orv::reports {

class RowFields {
 public:
  // Resolves `names` in `table`. Throws xb::XBaseError naming the field and the table when one
  // is missing. `table` must outlive this object.
  RowFields(const xb::Table& table, const std::vector<std::string>& names);

  const xb::FieldDef& operator[](int i) const { return *defs_[static_cast<size_t>(i)]; }
  const xb::Codec& codec() const { return *codec_; }

 private:
  std::vector<const xb::FieldDef*> defs_;
  const xb::Codec* codec_;
};

// One row of a branch table read through RowFields; field `i` is the i-th resolved name.
struct RowView {
  const uint8_t* record;
  const RowFields* fields;

  double Number(int i) const;                  // blank reads 0
  int32_t Int(int i) const;                    // blank reads 0; throws when it does not fit 32 bits
  std::optional<xb::Date> Date(int i) const;   // blank reads nullopt
  QString Text(int i) const;                   // trailing blanks removed
};

}  // namespace orv::reports
