#pragma once
// A monthly detail table read in step with the sales table (payments, sale lines, taxes,
// coupon uses ...): the rows of one check found through the table's BILL_NO index, which is
// opened when fresh and built anew (beside the table, as "<table>.NTX") when it is missing,
// stale or foreign; or, for a table kept without an index, grouped by BILL_NO in one pass when
// it is opened (no scan per check, nothing written). The rows of a check equal those a full scan finds.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reports/row_fields.h"
#include "xbase/options.h"

namespace xb {
class NtxIndex;
class Table;
}  // namespace xb

namespace orv::reports {

class DetailTable {
 public:
  // Opens `tablePath` read-only with its index `indexPath` and resolves `fields`. Throws
  // xb::XBaseError when the table cannot be read or the index cannot be built or opened.
  DetailTable(const std::filesystem::path& tablePath, const std::filesystem::path& indexPath,
              const FieldList& fields, const xb::Options& options);
  // Opens `tablePath` read-only without an index and groups its live rows by BILL_NO in one
  // pass. Throws xb::XBaseError when the table cannot be read.
  DetailTable(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options);
  ~DetailTable();
  DetailTable(const DetailTable&) = delete;
  DetailTable& operator=(const DetailTable&) = delete;

  // Record numbers of the live rows whose BILL_NO equals `billNo`, in record order. The
  // reference stays valid until the next call. An index entry naming a row past the table's
  // end or a row with another number rebuilds the index (the answer is then a full scan's);
  // throws xb::XBaseError when the rebuild fails.
  const std::vector<uint32_t>& RowsOf(int64_t billNo);
  // Row `recno` read through the resolved fields; valid until the next read of this table.
  RowView Row(uint32_t recno);

  // The index was missing, stale or foreign when opened, or found stale by a lookup.
  bool indexRebuilt() const { return rebuilt_; }

 private:
  void Open(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options);
  // Fills rows_ through the index; false when an entry disagrees with the table.
  bool LookUp(int64_t billNo);

  std::filesystem::path indexPath_;
  std::unique_ptr<xb::Table> table_;
  std::shared_ptr<xb::NtxIndex> index_;              // null when grouped
  std::map<int64_t, std::vector<uint32_t>> groups_;  // BILL_NO -> record numbers, when grouped
  std::unique_ptr<RowFields> fields_;
  const xb::FieldDef* billNo_ = nullptr;
  std::vector<uint32_t> rows_;
  bool rebuilt_ = false;
};

}  // namespace orv::reports
