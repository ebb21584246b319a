#include "reports/core/detail_table.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "xbase/error.h"
#include "xbase/names.h"
#include "xbase/ntx.h"
#include "xbase/plain_number.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports {

namespace {
constexpr const char* kDetailKey = "BILL_NO";
// Rows are read in pieces of about this size and grouped while the piece is still in cache.
constexpr size_t kReadPieceBytes = 1 << 20;
// A room outgrown takes what the table needs or this fraction more than it held, the larger.
constexpr size_t kRoomGrowthDivisor = 2;
}  // namespace

DetailRoom::DetailRoom() = default;
DetailRoom::~DetailRoom() = default;
DetailRoom::DetailRoom(DetailRoom&&) noexcept = default;
DetailRoom& DetailRoom::operator=(DetailRoom&&) noexcept = default;

size_t DetailRoom::bytesHeld() const { return capacity_ + groups_.capacity() * sizeof(groups_[0]); }

void DetailTable::Open(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options) {
  table_ = xb::Table::Open(tablePath, xb::OpenMode::ReadOnly, options);
  const int bill = table_->FieldIndex(kDetailKey);
  if (bill < 0) throw xb::XBaseError(std::string("field ") + kDetailKey + " not found in " + tablePath.filename().string());
  const xb::FieldDef& billNo = table_->fields()[static_cast<size_t>(bill)];
  fields_ = std::make_unique<RowFields>(*table_, fields);
  recordCount_ = table_->RecordCount();
  recordLength_ = static_cast<size_t>(table_->recordLength());
  const size_t bytes = static_cast<size_t>(recordCount_) * recordLength_;
  // A room grows with room to spare: the months of a run differ a little in size, and a block
  // given back for a slightly larger one is a hole the next month's cannot use.
  if (bytes > room_.capacity_) {
    const size_t capacity = std::max(bytes, room_.capacity_ + room_.capacity_ / kRoomGrowthDivisor);
    room_.records_.reset();  // before the larger one is taken
    room_.capacity_ = 0;     // what it holds, should the larger one not be had
    room_.records_ = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    room_.capacity_ = capacity;
  }
  std::vector<std::pair<int64_t, uint32_t>>& groups = room_.groups_;
  groups.clear();
  if (recordCount_ > groups.capacity())
    groups.reserve(std::max<size_t>(recordCount_, groups.capacity() + groups.capacity() / kRoomGrowthDivisor));
  const uint32_t piece = static_cast<uint32_t>(std::max<size_t>(1, kReadPieceBytes / recordLength_));
  // A whole-number BILL_NO in its usual text (blanks, then digits) is read a word at a time.
  const xb::plain::PlainShape plain = billNo.decimals == 0 && billNo.length <= xb::plain::kMaxFixedFieldLength
                                          ? xb::plain::MakePlainShape(billNo.length, 0)
                                          : xb::plain::PlainShape{};
  for (uint32_t first = 1; first <= recordCount_;) {
    const uint32_t n = std::min(piece, recordCount_ - first + 1);
    uint8_t* block = room_.records_.get() + static_cast<size_t>(first - 1) * recordLength_;
    table_->ReadRecords(first, n, block);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* rec = block + i * recordLength_;
      const uint32_t recno = first + i;
      if (rec[0] == '*') continue;
      int64_t whole;
      if (plain.on && xb::plain::ReadPlain(reinterpret_cast<const char*>(rec) + billNo.offset, plain, &whole)) {
        groups.emplace_back(whole, recno);
        continue;
      }
      // As a full scan reads it: blank is 0. Malformed text matches no check and is named; a
      // fraction matches no check number either.
      double v = 0;
      if (xb::ParseNumeric(reinterpret_cast<const char*>(rec) + billNo.offset, billNo.length, &v) == xb::NumParse::Bad)
        malformed_.push_back({recno, &billNo, xb::ShownFieldText(rec, billNo)});
      else if (v >= -9e18 && v <= 9e18 && std::trunc(v) == v)
        groups.emplace_back(static_cast<int64_t>(v), recno);
    }
    first += n;
  }
  // Tills append a check's rows together: the pairs are usually in order already.
  if (!std::is_sorted(groups.begin(), groups.end())) std::sort(groups.begin(), groups.end());
}

DetailTable::DetailTable(const std::filesystem::path& tablePath, const std::filesystem::path& indexPath,
                         const FieldList& fields, const xb::Options& options, DetailRoom* room)
    : DetailTable(tablePath, fields, options, room) {
  KeepIndex(indexPath);
}

DetailTable::DetailTable(const std::filesystem::path& tablePath, const FieldList& fields, const xb::Options& options,
                         DetailRoom* room)
    : ownRoom_(room ? nullptr : std::make_unique<DetailRoom>()), room_(room ? *room : *ownRoom_) {
  Open(tablePath, fields, options);
}

void DetailTable::KeepIndex(const std::filesystem::path& indexPath) {
  // The rows are answered from the read above; the index only has to be there for the
  // point-of-sale side. One already there is its own, whatever it holds: never replaced.
  const std::filesystem::path index = xb::ResolvePath(indexPath);
  if (xb::NtxIndex::Create(*table_, kDetailKey, index)) {
    indexFound_ = IndexFound::Created;
    return;
  }
  indexFound_ = xb::NtxIndex::CheckHeader(index, *table_, kDetailKey) == xb::NtxIndex::Freshness::Fresh
                    ? IndexFound::Fits
                    : IndexFound::DoesNotFit;
}

DetailTable::~DetailTable() = default;

const std::vector<uint32_t>& DetailTable::RowsOf(int64_t billNo) {
  rows_.clear();
  using Group = std::pair<int64_t, uint32_t>;
  const std::vector<Group>& groups = room_.groups_;
  const Group key{billNo, 0};
  auto from = groups.begin(), to = groups.end();
  // Checks are mostly asked for in the order their rows were written: the search starts where
  // the last one ended and widens its step until it passes the check, a few entries away
  // instead of a search over the whole month.
  const auto hint = groups.begin() + static_cast<std::ptrdiff_t>(std::min(next_, groups.size()));
  if (hint == groups.begin() || *(hint - 1) < key) {
    from = hint;
    for (size_t step = 1; to - from > static_cast<std::ptrdiff_t>(step); step *= 2) {
      const auto probe = from + static_cast<std::ptrdiff_t>(step);
      if (!(*probe < key)) {
        to = probe + 1;
        break;
      }
      from = probe;
    }
  }
  auto it = std::lower_bound(from, to, key);
  for (; it != groups.end() && it->first == billNo; ++it) rows_.push_back(it->second);
  next_ = static_cast<size_t>(it - groups.begin());
  return rows_;
}

RowView DetailTable::Row(uint32_t recno) const {
  if (recno == 0 || recno > recordCount_)
    throw xb::XBaseError("record " + std::to_string(recno) + " is out of range in " +
                         table_->path().filename().string() + " (" + std::to_string(recordCount_) + " records)");
  return RowView{room_.records_.get() + static_cast<size_t>(recno - 1) * recordLength_, fields_.get()};
}

}  // namespace orv::reports
