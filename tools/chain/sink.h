#pragma once
// One generated table: each row goes into the DBF through a TableWriter and, with the same
// values formatted independently, into the ledger. A sink made without a file discards rows
// (the tables of a month that the chain leaves missing).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/chain/ledger.h"
#include "tools/chain/schema.h"
#include "xbase/date.h"
#include "xbase/record.h"
#include "xbase/table_writer.h"

namespace orv::chain {

// Files, rows and live rows written per kind of table.
struct Tally {
  uint64_t files[static_cast<int>(Kind::kCount)] = {};
  uint64_t records[static_cast<int>(Kind::kCount)] = {};
  uint64_t live[static_cast<int>(Kind::kCount)] = {};
};

class TableSink {
 public:
  TableSink() = default;  // discards every row
  // Starts the table `rel` (relative to `root`, '/'-separated) with `fields`, a prefix of the
  // kind's fields. `ledger` and `tally` may be null. The header's update date is `updated`.
  TableSink(const std::filesystem::path& root, std::string rel, Kind kind, std::vector<xb::FieldSpec> fields,
            int estNo, std::string period, xb::Date updated, Ledger* ledger, Tally* tally);
  TableSink(TableSink&&) noexcept;
  TableSink& operator=(TableSink&&) noexcept;
  ~TableSink();

  bool active() const { return writer_ != nullptr; }
  int fieldCount() const { return static_cast<int>(fields_.size()); }

  // A row: Begin, then setters in field order (fields left out stay blank), then End.
  void Begin(bool deleted = false);
  void Int(int field, int64_t value);
  void Fixed(int field, int64_t scaled);  // value = scaled / 10^decimals of the field
  void Text(int field, std::string_view utf8);
  void Day(int field, xb::Date date);
  void Flag(int field, bool value);
  void End();
  // Writes the table into place and lists it in the ledger.
  void Finish();
  uint32_t count() const { return writer_ ? writer_->count() : 0; }

 private:
  void Cell(int field);  // moves the ledger row to `field`'s cell
  std::vector<xb::FieldSpec> fields_;
  std::unique_ptr<xb::TableWriter> writer_;
  std::unique_ptr<xb::RecordBuffer> record_;
  Ledger* ledger_ = nullptr;
  Tally* tally_ = nullptr;
  CsvFile* csv_ = nullptr;
  Kind kind_ = Kind::Checks;
  std::string rel_;
  std::string period_;
  std::string prefix_;  // "est_no,file," of every ledger row
  int estNo_ = 0;
  int columns_ = 0;     // ledger columns of the kind
  int next_ = 0;        // next field whose cell is due
  bool deleted_ = false;
  uint32_t live_ = 0;
};

}  // namespace orv::chain
