#include "reports/detail_table.h"

#include <algorithm>
#include <cmath>

#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/ntx.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports {

namespace {
constexpr const char* kDetailKey = "BILL_NO";
}

void DetailTable::Open(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options) {
  table_ = xb::Table::Open(tablePath, xb::OpenMode::ReadOnly, options);
  const int bill = table_->FieldIndex(kDetailKey);
  if (bill < 0) throw xb::XBaseError(std::string("field ") + kDetailKey + " not found in " + tablePath.filename().string());
  billNo_ = &table_->fields()[static_cast<size_t>(bill)];
  fields_ = std::make_unique<RowFields>(*table_, fields);
}

DetailTable::DetailTable(const std::filesystem::path& tablePath, const std::filesystem::path& indexPath,
                         const FieldList& fields, const xb::Options& options) {
  Open(tablePath, fields, options);
  indexPath_ = indexPath;
  rebuilt_ = xb::NtxIndex::Check(indexPath, *table_, kDetailKey) != xb::NtxIndex::Freshness::Fresh;
  index_ = xb::NtxIndex::OpenOrBuild(indexPath, *table_, kDetailKey);
}

DetailTable::DetailTable(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options) {
  Open(tablePath, fields, options);
  table_->ForEachRecord(1, table_->RecordCount(), [&](uint32_t recno, const uint8_t* rec) {
    if (rec[0] == '*') return;
    // A blank number counts as 0, as in a full scan; a fraction matches no check number.
    const double bill = xb::GetNumber(rec, *billNo_).value_or(0);
    if (!(bill >= -9e18 && bill <= 9e18) || std::trunc(bill) != bill) return;
    groups_[static_cast<int64_t>(bill)].push_back(recno);
  });
}

DetailTable::~DetailTable() = default;

const std::vector<uint32_t>& DetailTable::RowsOf(int64_t billNo) {
  if (!index_) {
    rows_.clear();
    const auto it = groups_.find(billNo);
    if (it != groups_.end()) rows_ = it->second;
    return rows_;
  }
  if (LookUp(billNo)) return rows_;
  // The index named a row past the table's end or one that carries another number: an index
  // that passed the freshness tests can still be stale, so it is built anew from the table.
  xb::NtxIndex::Build(*table_, kDetailKey, indexPath_);
  index_ = xb::NtxIndex::Open(indexPath_, *table_);
  rebuilt_ = true;
  if (!LookUp(billNo))
    throw xb::XBaseError("the index " + indexPath_.string() + " disagrees with its table even when built anew");
  return rows_;
}

bool DetailTable::LookUp(int64_t billNo) {
  rows_.clear();
  std::string key;
  try {
    key = index_->EncodeKey(xb::Value::Num(static_cast<double>(billNo)));
  } catch (const xb::XBaseError&) {
    return true;  // a number the key cannot hold: no row can carry it
  }
  const uint32_t count = table_->RecordCount();
  for (uint32_t recno : index_->Equal(key)) {
    if (recno == 0 || recno > count) return false;
    const uint8_t* rec = table_->ReadRecord(recno);
    // The test a full scan makes: a blank number counts as 0. Rows marked deleted keep their
    // keys in the index, so they are checked too, and then left out.
    if (xb::GetNumber(rec, *billNo_).value_or(0) != static_cast<double>(billNo)) return false;
    if (rec[0] != '*') rows_.push_back(recno);
  }
  std::sort(rows_.begin(), rows_.end());
  rows_.erase(std::unique(rows_.begin(), rows_.end()), rows_.end());
  return true;
}

RowView DetailTable::Row(uint32_t recno) { return RowView{table_->ReadRecord(recno), fields_.get()}; }

}  // namespace orv::reports
