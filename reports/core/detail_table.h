#pragma once
// A monthly detail table read in step with the sales table (payments, sale lines, taxes,
// coupon uses ...): its rows grouped by BILL_NO in one pass when it is opened, so a check's rows
// are found without a scan per check and always equal those a full scan finds. A table kept
// with an index has its BILL_NO index ("<table>.NTX") checked in the same pass: built anew
// when it is missing, stale or foreign, and also when it passes the freshness tests but
// disagrees with the table (an entry missing, naming a row past the end or another number).
#include <filesystem>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "reports/core/row_fields.h"
#include "xbase/scan.h"
#include "xbase/options.h"

namespace xb {
class NtxIndex;
class Table;
}  // namespace xb

namespace orv::reports {

class DetailTable {
 public:
  // Opens `tablePath` read-only with its index `indexPath` and resolves `fields`; the index is
  // built anew unless it holds exactly one right key for every record. Throws xb::XBaseError
  // when the table cannot be read or the index cannot be built or opened.
  DetailTable(const std::filesystem::path& tablePath, const std::filesystem::path& indexPath,
              const FieldList& fields, const xb::Options& options);
  // Opens `tablePath` read-only without an index and groups its live rows by BILL_NO in one
  // pass. Throws xb::XBaseError when the table cannot be read.
  DetailTable(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options);
  ~DetailTable();
  DetailTable(const DetailTable&) = delete;
  DetailTable& operator=(const DetailTable&) = delete;

  // Record numbers of the live rows whose BILL_NO equals `billNo` (blank counts as 0), in
  // record order. The reference stays valid until the next call.
  const std::vector<uint32_t>& RowsOf(int64_t billNo);
  // Row `recno` read through the resolved fields; valid until the next read of this table.
  RowView Row(uint32_t recno);

  // The table as opened.
  const xb::Table& table() const { return *table_; }
  // The index was missing, stale or foreign, or disagreed with the table, when opened.
  bool indexRebuilt() const { return rebuilt_; }
  // The live rows whose BILL_NO is not a number: they belong to no check, so the run names them.
  const std::vector<xb::MalformedRow>& malformed() const { return malformed_; }

 private:
  // Opens the table, resolves the fields and groups the rows; fills `keys` (every record's
  // BILL_NO as a full scan reads it, deleted rows included) when given.
  void Open(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options,
            std::vector<double>* keys);
  // Whether `index` holds one key for every record and each is the key of its record's number.
  bool Agrees(const xb::NtxIndex& index, const std::vector<double>& keys) const;

  std::unique_ptr<xb::Table> table_;
  std::shared_ptr<xb::NtxIndex> index_;  // null when kept without an index
  // (BILL_NO, record number) of every live row with a whole BILL_NO, sorted.
  std::vector<std::pair<int64_t, uint32_t>> groups_;
  std::vector<xb::MalformedRow> malformed_;
  std::unique_ptr<RowFields> fields_;
  std::vector<uint32_t> rows_;
  bool rebuilt_ = false;
};

}  // namespace orv::reports
