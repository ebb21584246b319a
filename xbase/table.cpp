#include "xbase/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "bytes/little_endian.h"
#include "xbase/dbf_layout.h"
#include "xbase/dbt_layout.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/format.h"
#include "xbase/lock.h"
#include "xbase/names.h"
#include "xbase/new_file.h"
#include "xbase/new_table.h"
#include "xbase/ntx.h"

namespace xb {

namespace fs = std::filesystem;

namespace {

// Scans read this many bytes per system call (rounded down to whole records).
constexpr size_t kScanBytes = 256 * 1024;
// Random reads (ReadRecord) fetch an aligned window of this size around the record.
constexpr size_t kWindowBytes = 16 * 1024;

// Tag of the temporary names new tables and memo files are written under.
constexpr std::string_view kCreateTag = ".tmp-create-";

// The bytes an append overwrites, kept until it has succeeded.
struct AppendUndo {
  uint64_t at = 0;    // where the new record goes
  uint64_t size = 0;  // the file's size before
  std::vector<uint8_t> overwritten;
  uint8_t update[dbf::kUpdateSize] = {};  // the header's date and count
};

}  // namespace

struct Table::Impl {
  fs::path path;
  OpenMode mode = OpenMode::ReadOnly;
  Options options;
  std::unique_ptr<Codec> codec;
  std::vector<FieldDef> fields;
  std::vector<uint8_t> header;  // the whole header as read: header, descriptors, terminator
  uint8_t version = 0;
  int headerLength = 0;
  int recordLength = 0;
  uint32_t recordCount = 0;
  int fd = -1;

  // Scan block (ReadBlock) and random-read window (ReadRecord). Allocated once at a fixed
  // size and never moved, so a pointer handed out stays addressable even when a caller
  // nests reads; only its contents change.
  std::unique_ptr<uint8_t[]> scan;
  uint32_t scanCapacity = 0, scanFirst = 0, scanCount = 0;
  std::unique_ptr<uint8_t[]> window;
  uint32_t windowCapacity = 0, windowFirst = 0, windowCount = 0;

  int dbtFd = -1;
  fs::path dbtPath;
  std::string memo;

  bool fileLocked = false;
  std::vector<uint32_t> lockedRecords;  // sorted
  bool dateStamped = false;
  std::vector<uint8_t> scratch;  // append buffer: record + EOF marker

  std::vector<std::shared_ptr<NtxIndex>> indexes;

  ~Impl() {
    if (dbtFd >= 0) close(dbtFd);
    if (fd >= 0) close(fd);  // releases every OFD lock of this handle
  }

  std::string name() const { return path.string(); }

  void InvalidateCaches() { scanCount = windowCount = 0; }

  void RequireWritable(const char* what) const {
    if (mode == OpenMode::ReadOnly)
      throw XBaseError("cannot " + std::string(what) + " " + name() + ": opened read-only");
  }

  bool HoldsRecord(uint32_t recno) const {
    return std::binary_search(lockedRecords.begin(), lockedRecords.end(), recno);
  }

  uint64_t RecordOffset(uint32_t recno) const {
    return static_cast<uint64_t>(headerLength) +
           static_cast<uint64_t>(recno - 1) * static_cast<uint64_t>(recordLength);
  }

  // Copies bytes this handle just wrote into the cached blocks that hold them.
  void PatchCaches(uint32_t recno, int at, const uint8_t* bytes, size_t n) {
    const size_t len = static_cast<size_t>(recordLength);
    if (scanCount && recno >= scanFirst && recno - scanFirst < scanCount)
      std::memcpy(scan.get() + (recno - scanFirst) * len + at, bytes, n);
    if (windowCount && recno >= windowFirst && recno - windowFirst < windowCount)
      std::memcpy(window.get() + (recno - windowFirst) * len + at, bytes, n);
  }

  // Releases the Clipper file-lock range except the record bytes this handle still holds:
  // with one open file description, unlocking the whole range would drop those too.
  void ReleaseFileRange() {
    int64_t from = format::kLockBase;
    const int64_t end = format::kLockBase + format::kFileLockLength;
    for (uint32_t r : lockedRecords) {
      int64_t at = format::kLockBase + r;
      if (at >= end) break;
      if (at > from) UnlockRange(fd, from, at - from);
      from = at + 1;
    }
    if (end > from) UnlockRange(fd, from, end - from);
  }

  uint32_t ReadHeaderCount() {
    uint8_t b[dbf::kRecordCountSize];
    if (ReadAt(fd, b, sizeof b, dbf::kRecordCountOffset, path) != sizeof b)
      throw XBaseError("table " + name() + " is truncated: its header cannot be read");
    return orv::bytes::LoadU32(b);
  }

  // Runs `write` while holding the record lock of `recno` (unless this handle holds it or
  // the file lock already, in which case the caller's lock is left as it was).
  template <typename F>
  void UnderRecordLock(uint32_t recno, F&& write) {
    const int64_t at = format::kLockBase + recno;
    const bool held = fileLocked || HoldsRecord(recno);
    if (!held && !LockRange(fd, at, 1, LockKind::Exclusive, options.lockTimeoutMs))
      throw LockError("record " + std::to_string(recno) + " of " + name() +
                      " is locked by another program or handle");
    try {
      write();
    } catch (...) {
      if (!held) UnlockRange(fd, at, 1);
      throw;
    }
    if (!held) UnlockRange(fd, at, 1);
  }

  void StampDate() {
    if (dateStamped) return;
    uint8_t d[dbf::kDateSize];
    dbf::PutToday(d);
    WriteAt(fd, d, sizeof d, dbf::kDateOffset, path);
    dateStamped = true;
  }

  void CheckRecno(uint32_t recno) {
    if (recno == 0 || recno > recordCount) {
      // Another handle may have appended since the header was read.
      if (recno != 0 && mode != OpenMode::ReadOnly) recordCount = std::max(recordCount, ReadHeaderCount());
      if (recno == 0 || recno > recordCount)
        throw XBaseError("record " + std::to_string(recno) + " is out of range in " + name() + " (" +
                         std::to_string(recordCount) + " records)");
    }
  }

  // Reads what an append of `n` bytes at `at` will overwrite.
  AppendUndo SaveForAppend(uint64_t at, size_t n) {
    AppendUndo u;
    u.at = at;
    u.size = FileSize(fd, path);
    u.overwritten.resize(n);
    u.overwritten.resize(ReadAt(fd, u.overwritten.data(), n, at, path));
    ReadAt(fd, u.update, sizeof u.update, dbf::kUpdateOffset, path);
    return u;
  }
  // Puts back what SaveForAppend read: the file cut to its old size, the overwritten bytes and
  // the header. Returns "" or why it could not.
  std::string Undo(const AppendUndo& u) noexcept {
    try {
      if (ftruncate(fd, static_cast<off_t>(u.size)) != 0) return SysError("cannot cut back", path);
      if (!u.overwritten.empty()) WriteAt(fd, u.overwritten.data(), u.overwritten.size(), u.at, path);
      WriteAt(fd, u.update, sizeof u.update, dbf::kUpdateOffset, path);
      InvalidateCaches();
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  void OpenLocked();
  void LoadHeader();
  void CheckSize(uint32_t count);
  void OpenMemo();
};

// Opens the file and takes the open-marker lock. Pack replaces a table by renaming a new
// file over it; a handle that opened the old file just before the rename would otherwise lock
// and use a file that no longer has a name. So after locking, the descriptor must still be the
// file the path names, or the open starts over.
void Table::Impl::OpenLocked() {
  // O_NONBLOCK: a FIFO or device named like a table must not block the open; the check below
  // refuses it, and on a regular file the flag changes nothing.
  const int flags = (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
  const LockKind kind = mode == OpenMode::Exclusive ? LockKind::Exclusive : LockKind::Shared;
  // One limit for the whole open, however often a pack replaces the file meanwhile.
  std::optional<std::chrono::steady_clock::time_point> waitEnds;
  for (int attempt = 0;; ++attempt) {
    FdGuard f(open(path.c_str(), flags));
    if (f.get() < 0) throw XBaseError(SysError("cannot open table", path));
    struct stat st;
    if (fstat(f.get(), &st) != 0) throw XBaseError(SysError("cannot stat", path));
    if (!S_ISREG(st.st_mode)) throw XBaseError("cannot open table " + name() + ": not a regular file");
    bool locked = false;
    bool rowsFree = true;
    try {
      // An exclusive handle (a pack) may replace the file: not while a save or a read of a set
      // of its rows holds the row-set lock, and no such save or read starts while it is open.
      if (mode == OpenMode::Exclusive) rowsFree = TryLockRange(f.get(), format::kRowSetLockOffset, 1, LockKind::Exclusive);
      locked = rowsFree && TryLockRange(f.get(), format::kOpenMarkerOffset, 1, kind);
    } catch (const XBaseError& e) {
      throw XBaseError("cannot open table " + name() + ": " + e.what());
    }
    if (!rowsFree) throw LockError("table " + name() + " is in use: a save or read of its rows is under way");
    if (!locked && mode != OpenMode::Exclusive && options.exclusiveWaitMs > 0) {
      const auto now = std::chrono::steady_clock::now();
      if (!waitEnds) {
        waitEnds = now + std::chrono::milliseconds(options.exclusiveWaitMs);
        if (options.exclusiveWaiting) options.exclusiveWaiting(path);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*waitEnds - now).count();
      try {
        locked = left > 0 && LockRange(f.get(), format::kOpenMarkerOffset, 1, kind, static_cast<int>(left));
      } catch (const XBaseError& e) {
        throw XBaseError("cannot open table " + name() + ": " + e.what());
      }
      if (!locked)
        throw LockError("table " + name() + " is open exclusively by another program or handle; gave up after waiting " +
                        std::to_string(options.exclusiveWaitMs) + " ms");
    }
    if (!locked) {
      if (mode == OpenMode::Exclusive)
        throw LockError("table " + name() + " is in use by another program or handle");
      throw LockError("table " + name() + " is open exclusively by another program or handle");
    }
    struct stat now;
    if (stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      fd = f.release();
      return;
    }
    if (attempt >= 20) throw XBaseError("cannot open table " + name() + ": the file keeps being replaced");
  }
}

void Table::Impl::CheckSize(uint32_t count) {
  const uint64_t need = static_cast<uint64_t>(headerLength) +
                        static_cast<uint64_t>(count) * static_cast<uint64_t>(recordLength);
  const uint64_t size = FileSize(fd, path);
  if (size < need)
    throw XBaseError("table " + name() + " is truncated: its header counts " + std::to_string(count) +
                     " records of " + std::to_string(recordLength) + " bytes (" + std::to_string(need) +
                     " bytes with the header) but the file has " + std::to_string(size) + " bytes");
}

void Table::Impl::LoadHeader() {
  const uint64_t size = FileSize(fd, path);
  uint8_t h[dbf::kFixedSize];
  const size_t got = ReadAt(fd, h, sizeof h, 0, path);
  const dbf::Fixed fixed = dbf::ParseFixed(std::span<const uint8_t>(h, got), size, name());
  header.assign(static_cast<size_t>(fixed.headerLength), 0);
  header.resize(ReadAt(fd, header.data(), header.size(), 0, path));
  fields = dbf::ParseFields(header, fixed, name());
  version = fixed.version;
  headerLength = fixed.headerLength;
  recordLength = fixed.recordLength;
  recordCount = fixed.recordCount;
  CheckSize(recordCount);

  std::string page = options.codePageOverride;
  if (page.empty()) page = CodePageForLanguageByte(fixed.languageByte);
  if (page.empty()) page = options.defaultCodePage;
  codec = std::make_unique<Codec>(page);
  InvalidateCaches();
}

void Table::Impl::OpenMemo() {
  if (dbtFd >= 0) return;
  fs::path folder = path.parent_path();
  std::string stem = path.stem().string();
  dbtPath = ResolveInFolder(folder, stem + ".DBT");
  FdGuard f(open(dbtPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (f.get() < 0) throw XBaseError(SysError("cannot open the memo file of table " + name() + ":", dbtPath));
  struct stat st;
  if (fstat(f.get(), &st) != 0) throw XBaseError(SysError("cannot stat", dbtPath));
  if (!S_ISREG(st.st_mode)) throw XBaseError("cannot open the memo file of table " + name() + ": not a regular file");
  dbtFd = f.release();
}

Table::Table() : impl_(std::make_unique<Impl>()) {}
Table::~Table() = default;

void Table::Create(const fs::path& path, const std::vector<FieldSpec>& fields, const Options& options) {
  const NewTableLayout layout = LayOutNewTable(path, fields);
  RefuseExistingTable(path);
  const std::string page = CodePageForNewTable(options);
  Codec check(page);  // refuses an unknown code page before anything is written

  std::vector<uint8_t> bytes =
      dbf::BuildHeader(layout.fields, layout.recordLength, 0, LanguageByteForCodePage(page), std::nullopt);
  bytes.push_back(format::kEndOfFile);

  fs::path dbt;
  if (layout.memo) {
    dbt = NewMemoPath(path);
    WriteNewFile(dbt, dbt::BuildEmptyFile(), kCreateTag);
  }
  try {
    WriteNewFile(path, bytes, kCreateTag);
  } catch (...) {
    if (!dbt.empty()) unlink(dbt.c_str());
    throw;
  }
}

std::unique_ptr<Table> Table::Open(const fs::path& path, OpenMode mode, const Options& options) {
  std::unique_ptr<Table> t(new Table());
  Impl& d = *t->impl_;
  d.path = ResolvePath(path);
  d.mode = mode;
  d.options = options;
  d.OpenLocked();
  d.LoadHeader();
  return t;
}

const fs::path& Table::path() const { return impl_->path; }
OpenMode Table::mode() const { return impl_->mode; }
const Options& Table::options() const { return impl_->options; }
const Codec& Table::codec() const { return *impl_->codec; }
const std::vector<FieldDef>& Table::fields() const { return impl_->fields; }
int Table::FieldIndex(std::string_view name) const { return FindField(impl_->fields, name); }
int Table::recordLength() const { return impl_->recordLength; }
int Table::headerLength() const { return impl_->headerLength; }
uint32_t Table::RecordCount() const { return impl_->recordCount; }

uint32_t Table::RecordsPastCount() const {
  const Impl& d = *impl_;
  const uint64_t counted = static_cast<uint64_t>(d.headerLength) +
                           static_cast<uint64_t>(d.recordCount) * static_cast<uint64_t>(d.recordLength);
  const uint64_t size = FileSize(d.fd, d.path);
  // One byte past the counted rows is the end mark; anything more was appended past the count.
  if (size <= counted + 1 || d.recordLength <= 0) return 0;
  const uint64_t past = size - counted - 1;
  const uint64_t length = static_cast<uint64_t>(d.recordLength);
  return static_cast<uint32_t>(std::min<uint64_t>((past + length - 1) / length, UINT32_MAX));
}

uint32_t Table::LiveCount() {
  uint32_t live = 0;
  ForEachRecord(1, RecordCount(),
                [&](uint32_t, const uint8_t* rec) { live += rec[0] != format::kRecordDeleted; });
  return live;
}

void Table::Refresh() {
  Impl& d = *impl_;
  uint8_t h[dbf::kFixedSize];
  const size_t got = ReadAt(d.fd, h, sizeof h, 0, d.path);
  const dbf::Fixed fixed = dbf::ParseFixed(std::span<const uint8_t>(h, got), FileSize(d.fd, d.path), d.name());
  if (fixed.headerLength != d.headerLength || fixed.recordLength != d.recordLength)
    throw XBaseError("table " + d.name() + " changed its structure while open");
  d.CheckSize(fixed.recordCount);
  d.recordCount = fixed.recordCount;
  d.InvalidateCaches();
}

size_t Table::ReadBlock(uint32_t first, uint32_t count, const uint8_t** data) {
  Impl& d = *impl_;
  if (count == 0) throw XBaseError("empty block read from " + d.name());
  if (first == 0 || first > d.recordCount)
    throw XBaseError("record " + std::to_string(first) + " is out of range in " + d.name() + " (" +
                     std::to_string(d.recordCount) + " records)");
  const size_t len = static_cast<size_t>(d.recordLength);
  if (!d.scan) {
    d.scanCapacity = static_cast<uint32_t>(std::max<size_t>(1, kScanBytes / len));
    d.scan.reset(new uint8_t[d.scanCapacity * len]);
  }
  d.scanCount = 0;
  uint32_t n = std::min({count, d.recordCount - first + 1, d.scanCapacity});
  size_t got = ReadAt(d.fd, d.scan.get(), n * len, d.RecordOffset(first), d.path);
  n = static_cast<uint32_t>(got / len);
  if (n == 0)
    throw XBaseError("table " + d.name() + " is truncated: record " + std::to_string(first) +
                     " cannot be read");
  d.scanFirst = first;
  d.scanCount = n;
  *data = d.scan.get();
  return n;
}

uint32_t Table::ReadRecords(uint32_t first, uint32_t count, uint8_t* out) {
  Impl& d = *impl_;
  if (count == 0) return 0;
  if (first == 0 || first > d.recordCount || count > d.recordCount - first + 1)
    throw XBaseError("records " + std::to_string(first) + " to " + std::to_string(uint64_t{first} + count - 1) +
                     " are out of range in " + d.name() + " (" + std::to_string(d.recordCount) + " records)");
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(d.recordLength);
  if (ReadAt(d.fd, out, bytes, d.RecordOffset(first), d.path) != bytes)
    throw XBaseError("table " + d.name() + " is truncated: records " + std::to_string(first) + " to " +
                     std::to_string(uint64_t{first} + count - 1) + " cannot be read");
  return count;
}

const uint8_t* Table::ReadRecord(uint32_t recno) {
  Impl& d = *impl_;
  if (recno == 0 || recno > d.recordCount)
    throw XBaseError("record " + std::to_string(recno) + " is out of range in " + d.name() + " (" +
                     std::to_string(d.recordCount) + " records)");
  const size_t len = static_cast<size_t>(d.recordLength);
  if (d.scanCount && recno >= d.scanFirst && recno - d.scanFirst < d.scanCount)
    return d.scan.get() + (recno - d.scanFirst) * len;
  if (d.windowCount && recno >= d.windowFirst && recno - d.windowFirst < d.windowCount)
    return d.window.get() + (recno - d.windowFirst) * len;
  if (!d.window) {
    d.windowCapacity = static_cast<uint32_t>(std::max<size_t>(1, kWindowBytes / len));
    d.window.reset(new uint8_t[d.windowCapacity * len]);
  }
  // Aligned windows serve reads in either direction.
  d.windowCount = 0;
  const uint32_t first = recno - (recno - 1) % d.windowCapacity;
  const uint32_t n = std::min(d.windowCapacity, d.recordCount - first + 1);
  size_t got = ReadAt(d.fd, d.window.get(), n * len, d.RecordOffset(first), d.path);
  const uint32_t whole = static_cast<uint32_t>(got / len);
  if (recno - first >= whole)
    throw XBaseError("table " + d.name() + " is truncated: record " + std::to_string(recno) +
                     " cannot be read");
  d.windowFirst = first;
  d.windowCount = whole;
  return d.window.get() + (recno - first) * len;
}

bool Table::IsDeleted(uint32_t recno) { return ReadRecord(recno)[0] == format::kRecordDeleted; }

std::string Table::ReadMemo(const uint8_t* record, const FieldDef& f) {
  Impl& d = *impl_;
  if (f.type != FieldType::Memo) throw XBaseError("field " + f.name + " of " + d.name() + " is not a memo");
  // The block number is right-aligned by most writers, left-aligned by some.
  std::string_view text = FieldBytes(record, f);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  uint64_t block = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      throw XBaseError("field " + f.name + " of " + d.name() + " holds a malformed memo block number");
    block = block * 10 + static_cast<uint64_t>(c - '0');
  }
  if (block == 0) return "";  // block 0 is the memo file's header, so it means "no memo"
  d.OpenMemo();
  const uint64_t size = FileSize(d.dbtFd, d.dbtPath);
  const uint64_t start = block * dbt::kBlockSize;
  const std::string where =
      "memo block " + std::to_string(block) + " of field " + f.name + " in " + d.dbtPath.string();
  if (start >= size)
    throw XBaseError(where + " lies past the end of the file (" + std::to_string(size) + " bytes)");
  std::string& m = d.memo;
  uint8_t prefix[dbt::kPrefixSize];
  const std::optional<uint32_t> length =
      ReadAt(d.dbtFd, prefix, sizeof prefix, start, d.dbtPath) == sizeof prefix ? dbt::ParsePrefix(prefix, where)
                                                                                : std::nullopt;
  if (length) {
    const uint64_t text = start + dbt::kPrefixSize;
    if (text + *length > size) throw XBaseError(where + " has a length past the end of the file");
    m.resize(*length);
    if (ReadAt(d.dbtFd, m.data(), m.size(), text, d.dbtPath) != m.size())
      throw XBaseError(where + " is truncated");
    size_t end = m.find(static_cast<char>(format::kEndOfFile));
    if (end != std::string::npos) m.resize(end);
    return d.codec->Decode(m);
  }
  // dBASE III: the text runs to the first end-of-file byte (written twice).
  m.clear();
  uint64_t at = start;
  char chunk[4096];
  for (;;) {
    size_t got = ReadAt(d.dbtFd, chunk, sizeof chunk, at, d.dbtPath);
    if (got == 0) throw XBaseError(where + " has no end marker: the memo file is truncated");
    const void* eof = std::memchr(chunk, format::kEndOfFile, got);
    if (eof) {
      m.append(chunk, static_cast<size_t>(static_cast<const char*>(eof) - chunk));
      break;
    }
    m.append(chunk, got);
    at += got;
  }
  return d.codec->Decode(m);
}

RecordBuffer Table::NewRecord() const { return RecordBuffer(&impl_->fields, impl_->recordLength); }

RecordBuffer Table::RecordFor(uint32_t recno) {
  const uint8_t* rec = ReadRecord(recno);
  return RecordBuffer(&impl_->fields, rec, impl_->recordLength);
}

uint32_t Table::Append(const RecordBuffer& record) {
  Impl& d = *impl_;
  d.RequireWritable("append to");
  if (record.size() != d.recordLength)
    throw XBaseError("record of " + std::to_string(record.size()) + " bytes does not belong to " + d.name());
  const bool held = d.fileLocked;
  if (!held && !LockRange(d.fd, format::kLockBase, format::kFileLockLength, LockKind::Exclusive,
                          d.options.lockTimeoutMs))
    throw LockError("table " + d.name() + " is locked by another program or handle; cannot append");
  uint32_t recno = 0;
  try {
    // Another program may have appended since this handle last looked.
    const uint32_t count = d.ReadHeaderCount();
    if (count == UINT32_MAX) throw XBaseError("table " + d.name() + " is full");
    const uint64_t at = d.RecordOffset(count + 1);
    d.scratch.assign(record.data(), record.data() + record.size());
    d.scratch.push_back(format::kEndOfFile);
    // What the append overwrites (the end mark, as a rule) and the header's update bytes, so a
    // failed append (a full disk, a file-size limit) puts the table back as it was.
    const AppendUndo undo = d.SaveForAppend(at, d.scratch.size());
    try {
      WriteAt(d.fd, d.scratch.data(), d.scratch.size(), at, d.path);
      // The record is in place before the header counts it, so a failure in between loses nothing.
      uint8_t h[dbf::kFixedSize];
      dbf::PutUpdate(h, count + 1);
      WriteAt(d.fd, h + dbf::kUpdateOffset, dbf::kUpdateSize, dbf::kUpdateOffset, d.path);
    } catch (const XBaseError& e) {
      const std::string undone = d.Undo(undo);
      throw XBaseError(std::string(e.what()) +
                       (undone.empty() ? "; the row was not added and the table is as it was"
                                       : "; the row was not added, and the table could not be put back as it was (" +
                                             undone + "): it may end in a partial row"));
    }
    d.dateStamped = true;
    recno = count + 1;
    d.recordCount = recno;
  } catch (...) {
    if (!held) d.ReleaseFileRange();
    throw;
  }
  if (!held) d.ReleaseFileRange();
  return recno;
}

void Table::Write(uint32_t recno, const RecordBuffer& record) {
  Impl& d = *impl_;
  d.RequireWritable("write to");
  if (record.size() != d.recordLength)
    throw XBaseError("record of " + std::to_string(record.size()) + " bytes does not belong to " + d.name());
  d.CheckRecno(recno);
  d.UnderRecordLock(recno, [&] {
    WriteAt(d.fd, record.data(), static_cast<size_t>(record.size()), d.RecordOffset(recno), d.path);
  });
  d.PatchCaches(recno, 0, record.data(), static_cast<size_t>(record.size()));
  d.StampDate();
}

void Table::MarkDeleted(uint32_t recno, bool deleted) {
  Impl& d = *impl_;
  d.RequireWritable("delete in");
  d.CheckRecno(recno);
  const uint8_t flag = deleted ? format::kRecordDeleted : format::kRecordLive;
  d.UnderRecordLock(recno, [&] { WriteAt(d.fd, &flag, 1, d.RecordOffset(recno), d.path); });
  d.PatchCaches(recno, 0, &flag, 1);
  d.StampDate();
}

// Pack writes the live rows to "<file>.tmp-pack" beside the table and renames it over the
// original. The new file is locked exclusively on the open marker *before* the rename, so
// from the moment the name points at it no other handle can open it unlocked; a handle that
// opened the old file just before the rename finds its lock attempt refused (we still hold the
// old file until after the rename) or, when it locks after we let go, sees in OpenLocked that
// the name no longer points at its file and starts over. Memo blocks are left where they are:
// rows keep their block numbers and the DBT is not compacted, so space of deleted memos stays.
void Table::Pack() {
  Impl& d = *impl_;
  if (d.mode != OpenMode::Exclusive)
    throw LockError("packing table " + d.name() + " needs an exclusive open");
  Refresh();
  const fs::path tmp = d.path.parent_path() / (d.path.filename().string() + ".tmp-pack");
  // We hold the exclusive lock, so a leftover temporary comes from a pack that failed.
  unlink(tmp.c_str());
  struct stat st;
  if (fstat(d.fd, &st) != 0) throw XBaseError(SysError("cannot stat", d.path));
  FdGuard nfd(open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (nfd.get() < 0) throw XBaseError(SysError("cannot create", tmp));
  try {
    fchmod(nfd.get(), st.st_mode & 07777);
    if (!TryLockRange(nfd.get(), format::kOpenMarkerOffset, 1, LockKind::Exclusive) ||
        !TryLockRange(nfd.get(), format::kRowSetLockOffset, 1, LockKind::Exclusive))
      throw LockError("cannot lock the packed copy " + tmp.string());
    const size_t len = static_cast<size_t>(d.recordLength);
    std::vector<uint8_t> out;
    out.reserve(kScanBytes + len + 1);
    uint64_t at = static_cast<uint64_t>(d.headerLength);
    uint32_t live = 0;
    ForEachRecord(1, d.recordCount, [&](uint32_t, const uint8_t* rec) {
      if (rec[0] == format::kRecordDeleted) return;
      out.insert(out.end(), rec, rec + len);
      ++live;
      if (out.size() >= kScanBytes) {
        WriteAt(nfd.get(), out.data(), out.size(), at, tmp);
        at += out.size();
        out.clear();
      }
    });
    out.push_back(format::kEndOfFile);
    WriteAt(nfd.get(), out.data(), out.size(), at, tmp);
    std::vector<uint8_t> header = d.header;
    dbf::PutUpdate(header.data(), live);
    WriteAt(nfd.get(), header.data(), header.size(), 0, tmp);
    if (fsync(nfd.get()) != 0) throw XBaseError(SysError("cannot flush", tmp));
    if (rename(tmp.c_str(), d.path.c_str()) != 0) throw XBaseError(SysError("cannot replace", d.path));
    d.header = std::move(header);
    d.recordCount = live;
  } catch (...) {
    unlink(tmp.c_str());
    throw;
  }
  SyncFolder(d.path.parent_path());
  close(d.fd);  // drops the old file and every lock held on it
  d.fd = nfd.release();
  d.fileLocked = false;
  d.lockedRecords.clear();
  d.dateStamped = true;
  d.InvalidateCaches();
  DetachIndexes();
}

bool Table::LockRecord(uint32_t recno) {
  Impl& d = *impl_;
  d.RequireWritable("lock a record of");
  if (recno == 0 || recno >= static_cast<uint64_t>(format::kFileLockLength))
    throw XBaseError("record " + std::to_string(recno) + " cannot be locked in " + d.name());
  if (d.HoldsRecord(recno)) return true;
  if (!d.fileLocked &&
      !LockRange(d.fd, format::kLockBase + recno, 1, LockKind::Exclusive, d.options.lockTimeoutMs))
    return false;
  d.lockedRecords.insert(std::upper_bound(d.lockedRecords.begin(), d.lockedRecords.end(), recno), recno);
  d.InvalidateCaches();  // what another handle wrote before we locked must be read afresh
  return true;
}

void Table::UnlockRecord(uint32_t recno) {
  Impl& d = *impl_;
  auto it = std::lower_bound(d.lockedRecords.begin(), d.lockedRecords.end(), recno);
  if (it == d.lockedRecords.end() || *it != recno) return;
  d.lockedRecords.erase(it);
  // Under the file lock the byte belongs to the file range; leave it locked until UnlockFile.
  if (!d.fileLocked) UnlockRange(d.fd, format::kLockBase + recno, 1);
}

bool Table::LockFile() {
  Impl& d = *impl_;
  d.RequireWritable("lock");
  if (d.fileLocked) return true;
  if (!LockRange(d.fd, format::kLockBase, format::kFileLockLength, LockKind::Exclusive,
                 d.options.lockTimeoutMs))
    return false;
  d.fileLocked = true;
  d.InvalidateCaches();
  return true;
}

void Table::UnlockFile() {
  Impl& d = *impl_;
  if (!d.fileLocked) return;
  d.ReleaseFileRange();
  d.fileLocked = false;
}

void Table::AttachIndex(std::shared_ptr<NtxIndex> index) { impl_->indexes.push_back(std::move(index)); }
const std::vector<std::shared_ptr<NtxIndex>>& Table::indexes() const { return impl_->indexes; }
void Table::DetachIndexes() { impl_->indexes.clear(); }

}  // namespace xb
