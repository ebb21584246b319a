/*
 * Builds a new table by streaming records into a temporary file, then giving it the table's name.
 * The constructor lays out the fields, refuses an existing table and creates the temporary file.
 * Append gathers records in memory and writes about 1 MiB at a time after the space kept for the
 * header. Finish adds the end-of-file mark, writes the header with the final count, syncs, adds an
 * empty memo file when needed and renames. A failed write marks the writer failed, so later Append
 * or Finish calls throw.
 */
#include "xbase/table_writer.h"

#include <unistd.h>

#include <optional>

#include "xbase/dbf_layout.h"
#include "xbase/dbt_layout.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/format.h"
#include "xbase/new_file.h"
#include "xbase/new_table.h"

namespace xb {

namespace fs = std::filesystem;

namespace {

// Records are gathered into blocks of this size before each write.
constexpr size_t kBlockBytes = 1 << 20;
// Tag of the temporary names the table and its memo file are written under.
constexpr std::string_view kWriteTag = ".tmp-write-";

}  // namespace

struct TableWriter::Impl {
  fs::path path;
  fs::path tmp;
  fs::path dbtPath;  // empty unless the table has memo fields
  FdGuard fd;
  std::vector<FieldDef> fields;
  std::unique_ptr<Codec> codec;
  uint8_t languageByte = 0;
  int recordLength = 1;
  int headerLength = 0;
  uint32_t count = 0;
  std::vector<uint8_t> block;
  uint64_t written = 0;  // record bytes already on disk
  std::optional<Date> updateDate;
  bool finished = false;
  // Set only by a throwing Flush or Complete; a rejected record size or a full count leaves the
  // writer usable.
  bool failed = false;  // a write went wrong: the table can only be abandoned

  void CheckUsable(const char* what) const {
    if (finished) throw XBaseError(std::string("cannot ") + what + " table " + path.string() + ": it is already finished");
    if (failed) throw XBaseError(std::string("cannot ") + what + " table " + path.string() + ": an earlier write failed");
  }

  void Flush() {
    if (block.empty()) return;
    // Records start right after the header space, so a block goes at headerLength + written; e.g.
    // with a 97-byte header and one 1 MiB block already written, the next goes at 1048673.
    WriteAt(fd.get(), block.data(), block.size(), static_cast<uint64_t>(headerLength) + written, tmp);
    written += block.size();
    block.clear();
  }

  // End-of-file mark, header, sync, memo file, final name.
  void Complete() {
    block.push_back(format::kEndOfFile);
    Flush();
    // The header is written last because it holds the record count, which is known only once every
    // Append is done.
    std::vector<uint8_t> h = dbf::BuildHeader(fields, recordLength, count, languageByte, updateDate);
    WriteAt(fd.get(), h.data(), h.size(), 0, tmp);
    SyncAndClose(&fd, tmp);
    // The memo file is made before the rename; if the rename fails it is unlinked, so no memo file
    // is left beside a missing table.
    if (!dbtPath.empty()) WriteNewFile(dbtPath, dbt::BuildEmptyFile(), kWriteTag);
    try {
      PlaceNewFile(tmp, path);
    } catch (...) {
      if (!dbtPath.empty()) unlink(dbtPath.c_str());
      throw;
    }
    finished = true;
    // finished is set before this sync, so a sync failure still counts as finished and the
    // destructor leaves the renamed file alone.
    SyncFolder(path.parent_path());
  }
};

TableWriter::TableWriter(const fs::path& path, const std::vector<FieldSpec>& fields, const Options& options)
    : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.path = path;
  NewTableLayout layout = LayOutNewTable(path, fields);
  RefuseExistingTable(path);
  if (layout.memo) d.dbtPath = NewMemoPath(path);
  const std::string page = CodePageForNewTable(options);
  d.codec = std::make_unique<Codec>(page);  // refuses an unknown code page before anything is written
  d.languageByte = LanguageByteForCodePage(page);
  d.fields = std::move(layout.fields);
  d.recordLength = layout.recordLength;
  d.headerLength = layout.headerLength;
  // A block is flushed once it reaches kBlockBytes, so it never holds more than kBlockBytes +
  // recordLength - 1 bytes and never reallocates.
  d.block.reserve(kBlockBytes + static_cast<size_t>(d.recordLength));
  d.fd.reset(CreateTemporary(path, kWriteTag, &d.tmp));
}

TableWriter::~TableWriter() {
  // A finished writer's temporary file already carries the table's name and must not be unlinked.
  if (!impl_ || impl_->finished) return;
  impl_->fd.reset();
  if (!impl_->tmp.empty()) unlink(impl_->tmp.c_str());
}

const std::vector<FieldDef>& TableWriter::fields() const { return impl_->fields; }
const Codec& TableWriter::codec() const { return *impl_->codec; }
RecordBuffer TableWriter::NewRecord() const { return RecordBuffer(&impl_->fields, impl_->recordLength); }
uint32_t TableWriter::count() const { return impl_->count; }

void TableWriter::SetUpdateDate(Date date) {
  int y = date.Year();
  // Only years from 1900 through 2155 are accepted, an offset of 0 to 255 from 1900.
  if (y < 1900 || y > 1900 + 255)
    throw XBaseError("the update date " + date.ToDtos() + " cannot be stored in a table header");
  impl_->updateDate = date;
}

void TableWriter::Append(const RecordBuffer& record) {
  Impl& d = *impl_;
  d.CheckUsable("append to");
  if (record.size() != d.recordLength)
    throw XBaseError("cannot append a record of " + std::to_string(record.size()) + " bytes to table " +
                     d.path.string() + ", whose records have " + std::to_string(d.recordLength));
  // Records still in the block are counted here, before any of them reach the disk.
  if (d.count == UINT32_MAX) throw XBaseError("table " + d.path.string() + " cannot hold more records");
  d.block.insert(d.block.end(), record.data(), record.data() + record.size());
  ++d.count;
  if (d.block.size() >= kBlockBytes) {
    try {
      d.Flush();
    } catch (...) {
      d.failed = true;
      throw;
    }
  }
}

void TableWriter::Finish() {
  Impl& d = *impl_;
  d.CheckUsable("finish");
  try {
    d.Complete();
  } catch (...) {
    d.failed = true;
    throw;
  }
}

}  // namespace xb
