#pragma once
// A dBASE III / Clipper table file. One Table is one open handle on one file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/codec.h"
#include "xbase/field.h"
#include "xbase/options.h"
#include "xbase/record.h"

namespace xb {

enum class OpenMode {
  ReadOnly,   // never writes; shared with every other handle
  Shared,     // reads and writes; shared with every other non-exclusive handle
  Exclusive,  // fails with LockError while any other handle, here or in another process, is open
};

struct FieldSpec {
  std::string name;  // stored upper-cased and cut to 10 characters
  FieldType type;
  int length;
  int decimals = 0;
};

class NtxIndex;

class Table {
 public:
  // Creates a new, empty table at `path` (written under a temporary name, then renamed).
  // Throws XBaseError when the file exists, a field is invalid or the write fails.
  // A memo field adds an empty DBT file beside the table.
  static void Create(const std::filesystem::path& path, const std::vector<FieldSpec>& fields,
                     const Options& options = {});

  // Opens `path` (resolved case-insensitively). Throws XBaseError for a missing, corrupt or
  // truncated file, LockError when `mode` conflicts with another handle.
  static std::unique_ptr<Table> Open(const std::filesystem::path& path, OpenMode mode,
                                     const Options& options = {});
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::filesystem::path& path() const;
  OpenMode mode() const;
  const Options& options() const;
  const Codec& codec() const;
  const std::vector<FieldDef>& fields() const;
  int FieldIndex(std::string_view name) const;  // any case; -1 when missing
  int recordLength() const;
  int headerLength() const;

  // Record count as in the header, rows marked deleted included (as read at open or Refresh).
  uint32_t RecordCount() const;
  // Records the file holds past the header's count, a started one included (a copy taken while
  // a row was being appended): never read. Stats the file on each call.
  uint32_t RecordsPastCount() const;
  // Rows not marked deleted; reads the whole table.
  uint32_t LiveCount();
  // Re-reads the header, to see rows another handle appended.
  void Refresh();

  // The bytes of record `recno` (1-based), deletion flag first. The pointer stays valid until
  // the next call on this Table. Throws XBaseError past RecordCount().
  const uint8_t* ReadRecord(uint32_t recno);
  bool IsDeleted(uint32_t recno);

  // Sequential block reads for scans: calls `visit(recno, record)` for every record from
  // `first` to `last` in record order (deleted ones included; callers test byte 0).
  // Reads large blocks; no per-record system call.
  template <typename Visit>
  void ForEachRecord(uint32_t first, uint32_t last, Visit&& visit);

  // Memo text of an M field (decoded to UTF-8); "" when the block number is blank.
  std::string ReadMemo(const uint8_t* record, const FieldDef& f);

  // ---- writes (not on ReadOnly handles) ----
  RecordBuffer NewRecord() const;              // blank record of this table
  RecordBuffer RecordFor(uint32_t recno);      // copy of an existing record
  // Appends under the file lock; returns the new record number.
  uint32_t Append(const RecordBuffer& record);
  // Rewrites record `recno` under its record lock.
  void Write(uint32_t recno, const RecordBuffer& record);
  void MarkDeleted(uint32_t recno, bool deleted = true);
  // Removes rows marked deleted: writes a new file and renames it over this one.
  // REQUIRES: mode() == Exclusive (throws LockError otherwise). Drops attached indexes.
  void Pack();

  // ---- record and file locks (Clipper byte ranges) ----
  bool LockRecord(uint32_t recno);  // waits up to options().lockTimeoutMs
  void UnlockRecord(uint32_t recno);
  bool LockFile();
  void UnlockFile();

  // ---- indexes attached for queries ----
  // Attaches an open index; queries narrow through it when its key matches a term.
  void AttachIndex(std::shared_ptr<NtxIndex> index);
  const std::vector<std::shared_ptr<NtxIndex>>& indexes() const;
  void DetachIndexes();

  // Reads records `first` .. `first + count - 1` straight into `out` (count * recordLength()
  // bytes, owned by the caller, so scans keep one buffer across tables). Returns `count`.
  // Throws XBaseError past RecordCount() or when the file ends before them.
  uint32_t ReadRecords(uint32_t first, uint32_t count, uint8_t* out);

  // Implementation detail of ForEachRecord.
  size_t ReadBlock(uint32_t first, uint32_t count, const uint8_t** data);

 private:
  Table();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

template <typename Visit>
void Table::ForEachRecord(uint32_t first, uint32_t last, Visit&& visit) {
  const size_t len = static_cast<size_t>(recordLength());
  uint32_t recno = first;
  while (recno <= last) {
    const uint8_t* block = nullptr;
    size_t got = ReadBlock(recno, last - recno + 1, &block);
    for (size_t i = 0; i < got; ++i, ++recno) visit(recno, block + i * len);
  }
}

}  // namespace xb
