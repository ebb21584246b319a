#include "store/table_scan.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "xbase/error.h"
#include "xbase/format.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::store {

namespace {

bool Exists(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

}  // namespace

int64_t HighestValue(const std::filesystem::path& file, std::string_view field, const xb::Options& options) {
  if (!Exists(file)) return 0;
  auto table = xb::Table::Open(file, xb::OpenMode::ReadOnly, options);
  const int at = table->FieldIndex(field);
  if (at < 0 || table->RecordCount() == 0) return 0;
  const xb::FieldDef& def = table->fields()[static_cast<size_t>(at)];
  int64_t highest = 0;
  table->ForEachRecord(1, table->RecordCount(), [&](uint32_t, const uint8_t* rec) {
    const std::optional<int64_t> v = xb::GetInteger(rec, def);
    if (v) highest = std::max(highest, *v);
  });
  return highest;
}

int LowestFreeValue(const std::filesystem::path& file, std::string_view field, int limit, const xb::Options& options) {
  std::vector<char> taken(static_cast<size_t>(limit) + 1, 0);
  if (Exists(file)) {
    auto table = xb::Table::Open(file, xb::OpenMode::ReadOnly, options);
    const int at = table->FieldIndex(field);
    if (at >= 0 && table->RecordCount() > 0) {
      const xb::FieldDef& def = table->fields()[static_cast<size_t>(at)];
      table->ForEachRecord(1, table->RecordCount(), [&](uint32_t, const uint8_t* rec) {
        if (rec[0] == xb::format::kRecordDeleted) return;
        const std::optional<int64_t> v = xb::GetInteger(rec, def);
        if (v && *v >= 1 && *v <= limit) taken[static_cast<size_t>(*v)] = 1;
      });
    }
  }
  for (int n = 1; n <= limit; ++n)
    if (!taken[static_cast<size_t>(n)]) return n;
  return 0;
}

int ClearMaskBit(const std::filesystem::path& file, std::string_view field, int bit, const xb::Options& options) {
  if (!Exists(file) || bit < 0 || bit > 62) return 0;
  auto table = xb::Table::Open(file, xb::OpenMode::Shared, options);
  const int at = table->FieldIndex(field);
  if (at < 0 || table->RecordCount() == 0) return 0;
  const xb::FieldDef& def = table->fields()[static_cast<size_t>(at)];
  const int64_t mask = int64_t{1} << bit;
  std::vector<uint32_t> candidates;
  table->ForEachRecord(1, table->RecordCount(), [&](uint32_t recno, const uint8_t* rec) {
    if (rec[0] == xb::format::kRecordDeleted) return;
    const std::optional<int64_t> v = xb::GetInteger(rec, def);
    if (v && *v >= 0 && (*v & mask) != 0) candidates.push_back(recno);
  });
  int changed = 0;
  for (uint32_t recno : candidates) {
    // Read again under the record lock, so that another program's change to the mask is kept.
    if (!table->LockRecord(recno))
      throw xb::LockError("record " + std::to_string(recno) + " of " + file.filename().string() +
                          " is locked by another program or handle");
    try {
      xb::RecordBuffer record = table->RecordFor(recno);
      const std::optional<int64_t> v = xb::GetInteger(record.data(), def);
      if (record.data()[0] != xb::format::kRecordDeleted && v && *v >= 0 && (*v & mask) != 0) {
        record.SetInteger(at, *v & ~mask);
        table->Write(recno, record);
        ++changed;
      }
    } catch (...) {
      table->UnlockRecord(recno);
      throw;
    }
    table->UnlockRecord(recno);
  }
  return changed;
}

}  // namespace orv::store
