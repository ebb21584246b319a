#pragma once
// A monthly detail table read in step with the sales table (payments, sale lines, taxes,
// coupon uses ...): read once when it is opened, its rows kept and grouped by BILL_NO in that
// pass, so a check's rows are found without a scan per check, always equal those a full scan
// finds and are never read from the file again. A table kept with an index has its BILL_NO
// index ("<table>.NTX") created beside it when missing; an index already there belongs to the
// branch's point-of-sale system and is left as it is: lookups never go through it.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "reports/core/row_fields.h"
#include "xbase/options.h"
#include "xbase/scan.h"

namespace xb {
class Table;
}  // namespace xb

namespace orv::reports {

// The memory a DetailTable reads into, kept by its owner from one table to the next. A month's
// tables freed and taken again come back from the allocator's pool of the thread that took them,
// so threads reading months at once ended up holding several months each; a room handed from
// month to month holds one table's rows, grown to the largest it has served.
class DetailRoom {
 public:
  DetailRoom();
  ~DetailRoom();
  DetailRoom(DetailRoom&&) noexcept;
  DetailRoom& operator=(DetailRoom&&) noexcept;

  // Bytes held (they grow to the largest table read and stay).
  size_t bytesHeld() const;

 private:
  friend class DetailTable;
  std::unique_ptr<uint8_t[]> records_;
  size_t capacity_ = 0;
  // (BILL_NO, record number) of every live row with a whole BILL_NO, sorted.
  std::vector<std::pair<int64_t, uint32_t>> groups_;
};

class DetailTable {
 public:
  // What was found in the index's place when the table was opened.
  enum class IndexFound {
    NotKept,     // opened without an index
    Created,     // none: one was created
    Fits,        // one whose header, size and date fit the table (its entries are not read)
    DoesNotFit,  // one that cannot be this table's index as it stands: left untouched
  };

  // Both read into `room` when one is given (it must outlive this object and take no other
  // table while it lives), else into a room of their own.
  // Opens `tablePath` read-only, reads and groups its rows and resolves `fields`; creates the
  // index `indexPath` when no file is there and never replaces one. Throws xb::XBaseError when
  // the table cannot be read or a missing index cannot be created.
  DetailTable(const std::filesystem::path& tablePath, const std::filesystem::path& indexPath,
              const FieldList& fields, const xb::Options& options, DetailRoom* room = nullptr);
  // Opens `tablePath` read-only without an index and groups its live rows by BILL_NO in one
  // pass. Throws xb::XBaseError when the table cannot be read.
  DetailTable(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options,
              DetailRoom* room = nullptr);
  ~DetailTable();
  DetailTable(const DetailTable&) = delete;
  DetailTable& operator=(const DetailTable&) = delete;

  // Record numbers of the live rows whose BILL_NO equals `billNo` (blank counts as 0), in
  // record order. The reference stays valid until the next call.
  const std::vector<uint32_t>& RowsOf(int64_t billNo);
  // Row `recno` (1 to the header's count) as read when the table was opened, through the
  // resolved fields; valid while this object lives. Throws xb::XBaseError for another number.
  RowView Row(uint32_t recno) const;

  // The table as opened.
  const xb::Table& table() const { return *table_; }
  IndexFound indexFound() const { return indexFound_; }
  // The live rows whose BILL_NO is not a number: they belong to no check, so the run names them.
  const std::vector<xb::MalformedRow>& malformed() const { return malformed_; }

 private:
  // Opens the table, resolves the fields, reads every row once into room_ and groups the live
  // ones.
  void Open(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options);
  // Creates the index when missing, or says whether the one there fits.
  void KeepIndex(const std::filesystem::path& indexPath);

  std::unique_ptr<DetailRoom> ownRoom_;  // when no room was given
  // Every record up to the header's count, deleted ones included, as read when opened; and
  // the grouped rows.
  DetailRoom& room_;
  std::unique_ptr<xb::Table> table_;
  uint32_t recordCount_ = 0;
  size_t recordLength_ = 0;
  std::vector<xb::MalformedRow> malformed_;
  std::unique_ptr<RowFields> fields_;
  std::vector<uint32_t> rows_;
  size_t next_ = 0;  // in the room's groups: the entry after the last check RowsOf answered
  IndexFound indexFound_ = IndexFound::NotKept;
};

}  // namespace orv::reports
