#include "reports/core/detail_table.h"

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

void DetailTable::Open(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options,
                       std::vector<double>* keys) {
  table_ = xb::Table::Open(tablePath, xb::OpenMode::ReadOnly, options);
  const int bill = table_->FieldIndex(kDetailKey);
  if (bill < 0) throw xb::XBaseError(std::string("field ") + kDetailKey + " not found in " + tablePath.filename().string());
  const xb::FieldDef& billNo = table_->fields()[static_cast<size_t>(bill)];
  fields_ = std::make_unique<RowFields>(*table_, fields);
  const uint32_t count = table_->RecordCount();
  if (keys) keys->assign(count, 0);
  table_->ForEachRecord(1, count, [&](uint32_t recno, const uint8_t* rec) {
    // As a full scan reads it: blank is 0. Malformed text keys as 0 in an index too, and
    // matches no check here; a fraction matches no check number either.
    double v = 0;
    if (xb::ParseNumeric(reinterpret_cast<const char*>(rec) + billNo.offset, billNo.length, &v) == xb::NumParse::Bad) {
      v = 0;
      if (rec[0] != '*') malformed_.push_back({recno, &billNo, xb::ShownFieldText(rec, billNo)});
    } else if (rec[0] != '*' && v >= -9e18 && v <= 9e18 && std::trunc(v) == v)
      groups_.emplace_back(static_cast<int64_t>(v), recno);
    if (keys) (*keys)[recno - 1] = v;
  });
  std::sort(groups_.begin(), groups_.end());
}

DetailTable::DetailTable(const std::filesystem::path& tablePath, const std::filesystem::path& indexPath,
                         const FieldList& fields, const xb::Options& options) {
  std::vector<double> keys;
  Open(tablePath, fields, options, &keys);
  if (xb::NtxIndex::Check(indexPath, *table_, kDetailKey) == xb::NtxIndex::Freshness::Fresh) {
    index_ = xb::NtxIndex::Open(indexPath, *table_);
    if (Agrees(*index_, keys)) return;
  }
  // Missing, stale or foreign; or fresh by its header and date but not by its entries.
  index_.reset();
  xb::NtxIndex::Build(*table_, kDetailKey, indexPath);
  index_ = xb::NtxIndex::Open(indexPath, *table_);
  rebuilt_ = true;
}

DetailTable::DetailTable(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options) {
  Open(tablePath, fields, options, nullptr);
}

DetailTable::~DetailTable() = default;

bool DetailTable::Agrees(const xb::NtxIndex& index, const std::vector<double>& keys) const {
  std::vector<bool> seen(keys.size(), false);
  size_t entries = 0;
  bool agrees = true;
  try {
    index.ForEach([&](std::string_view key, uint32_t recno) {
      if (!agrees) return;
      ++entries;
      if (recno == 0 || recno > keys.size() || seen[recno - 1] ||
          key != index.EncodeKey(xb::Value::Num(keys[recno - 1]))) {
        agrees = false;
        return;
      }
      seen[recno - 1] = true;
    });
  } catch (const xb::XBaseError&) {
    return false;  // a damaged page or a number the key cannot hold
  }
  return agrees && entries == keys.size();
}

const std::vector<uint32_t>& DetailTable::RowsOf(int64_t billNo) {
  rows_.clear();
  auto it = std::lower_bound(groups_.begin(), groups_.end(), std::pair<int64_t, uint32_t>{billNo, 0});
  for (; it != groups_.end() && it->first == billNo; ++it) rows_.push_back(it->second);
  return rows_;
}

RowView DetailTable::Row(uint32_t recno) { return RowView{table_->ReadRecord(recno), fields_.get()}; }

}  // namespace orv::reports
