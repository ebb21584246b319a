#include "xbase/ntx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "bytes/little_endian.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/format.h"
#include "xbase/names.h"
#include "xbase/ntx_key.h"
#include "xbase/ntx_layout.h"
#include "xbase/table.h"

namespace xb {

namespace {

using orv::bytes::LoadU16;
using orv::bytes::LoadU32;

constexpr int kPageSize = format::kNtxPageSize;
// Deeper than any tree of 2^32 keys with two keys a page: a deeper walk means a corrupt file.
constexpr int kMaxDepth = 40;

// One page as read from the file, its item count and slot offsets already checked.
struct Page {
  uint8_t bytes[kPageSize];
  int count = 0;
  bool leaf = true;

  const uint8_t* Item(int i) const { return bytes + LoadU16(bytes + ntx::SlotEntryOffset(i)); }
  uint32_t Left(int i) const { return LoadU32(Item(i) + ntx::kItemChildOffset); }
  uint32_t Recno(int i) const { return LoadU32(Item(i) + ntx::kItemRecnoOffset); }
  const uint8_t* Key(int i) const { return Item(i) + ntx::kItemHeaderSize; }
};

// Unsigned byte order; a shorter text that is a prefix of the other sorts first.
int CompareKey(const uint8_t* key, int keyLength, const std::string& other) {
  const size_t n = std::min(static_cast<size_t>(keyLength), other.size());
  const int c = std::memcmp(key, other.data(), n);
  if (c != 0) return c;
  if (static_cast<size_t>(keyLength) == other.size()) return 0;
  return static_cast<size_t>(keyLength) < other.size() ? -1 : 1;
}

bool PageOffsetInFile(uint32_t offset, uint64_t fileSize) {
  return offset >= kPageSize && offset % kPageSize == 0 &&
         static_cast<uint64_t>(offset) + kPageSize <= fileSize;
}

struct Bounds {
  const std::string* low = nullptr;
  bool lowInclusive = true;
  const std::string* high = nullptr;
  bool highInclusive = true;
};

timespec ModificationTime(const std::filesystem::path& p, bool* ok) {
  struct stat st {};
  *ok = ::stat(p.c_str(), &st) == 0;
  return st.st_mtim;
}

bool Earlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

struct NtxIndex::Impl {
  std::filesystem::path path;
  int fd = -1;
  uint64_t fileSize = 0;
  ntx::Header header;
  ntx::KeySpec spec;
  mutable std::atomic<uint64_t> pagesRead{0};

  ~Impl() {
    if (fd >= 0) ::close(fd);
  }

  [[noreturn]] void Corrupt(const std::string& what) const {
    throw XBaseError("Index " + path.string() + " is corrupt: " + what);
  }

  void ReadExactly(uint8_t* out, size_t size, uint64_t offset) const {
    const size_t got = ReadAt(fd, out, size, offset, path, "Cannot read index");
    if (got < size) Corrupt("truncated at byte " + std::to_string(offset + got));
  }

  // Reads the page at `offset` and checks everything a walk relies on.
  void ReadPage(uint32_t offset, Page* page) const {
    if (!PageOffsetInFile(offset, fileSize))
      Corrupt("page offset " + std::to_string(offset) + " lies outside the file");
    ReadExactly(page->bytes, kPageSize, offset);
    pagesRead.fetch_add(1, std::memory_order_relaxed);
    auto bad = [&](const std::string& what) { Corrupt("page at " + std::to_string(offset) + what); };
    page->count = LoadU16(page->bytes + ntx::kPageCountOffset);
    if (page->count > header.maxItems)
      bad(" holds " + std::to_string(page->count) + " keys, more than " + std::to_string(header.maxItems));
    for (int i = 0; i <= page->count; ++i) {
      const int slot = LoadU16(page->bytes + ntx::SlotEntryOffset(i));
      if (slot < ntx::kPageSlotsOffset || slot + header.itemSize > kPageSize) bad(" has an item outside the page");
    }
    page->leaf = page->Left(0) == 0;
    for (int i = 0; i <= page->count; ++i) {
      const uint32_t left = page->Left(i);
      if (page->leaf ? (i < page->count && left != 0) : !PageOffsetInFile(left, fileSize))
        bad(" has a bad child page offset " + std::to_string(left));
    }
  }

  // In-order walk of the keys inside `b`, calling emit(key, recno) until it returns false.
  // Each page may be reached once: a second visit means the file links pages in a cycle.
  template <typename Emit>
  bool Walk(uint32_t offset, int depth, const Bounds& b, std::vector<uint64_t>* seen,
            Emit& emit) const {
    if (depth > kMaxDepth) Corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
    const uint64_t pageNo = offset / kPageSize;
    if (pageNo / 64 < seen->size()) {
      uint64_t& word = (*seen)[pageNo / 64];
      const uint64_t bit = uint64_t{1} << (pageNo % 64);
      if (word & bit) Corrupt("page at " + std::to_string(offset) + " is linked twice");
      word |= bit;
    }
    Page page;
    ReadPage(offset, &page);
    const int keyLength = header.keySize;

    int first = 0;
    if (b.low) {  // first key not below the lower bound; keys of a page are in order
      int lo = 0, hi = page.count;
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareKey(page.Key(mid), keyLength, *b.low);
        if (c < 0 || (c == 0 && !b.lowInclusive))
          lo = mid + 1;
        else
          hi = mid;
      }
      first = lo;
    }
    for (int i = first; i <= page.count; ++i) {
      // The child left of key i holds keys between key i-1 and key i.
      if (!page.leaf && !Walk(page.Left(i), depth + 1, b, seen, emit)) return false;
      if (i == page.count) break;
      if (b.high) {
        const int c = CompareKey(page.Key(i), keyLength, *b.high);
        if (c > 0 || (c == 0 && !b.highInclusive)) return false;
      }
      const uint32_t recno = page.Recno(i);
      // Writers that repeat keys in leaves leave record 0 on their separators.
      if (recno != 0 &&
          !emit(std::string_view(reinterpret_cast<const char*>(page.Key(i)), keyLength), recno))
        return false;
    }
    return true;
  }

  template <typename Emit>
  void WalkAll(const Bounds& b, Emit&& emit) const {
    std::vector<uint64_t> seen(fileSize / kPageSize / 64 + 1, 0);
    Walk(header.root, 0, b, &seen, emit);
  }
};

NtxIndex::NtxIndex() : impl_(std::make_unique<Impl>()) {}
NtxIndex::~NtxIndex() = default;

std::shared_ptr<NtxIndex> NtxIndex::Open(const std::filesystem::path& path, Table& table) {
  std::shared_ptr<NtxIndex> index(new NtxIndex());
  Impl& ix = *index->impl_;
  ix.path = ResolvePath(path);
  // O_NONBLOCK: a FIFO in the index's place is refused below instead of blocking here.
  ix.fd = ::open(ix.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (ix.fd < 0)
    throw XBaseError(SysError("Cannot open index", ix.path));
  struct stat st {};
  if (::fstat(ix.fd, &st) != 0) throw XBaseError(SysError("Cannot read index", ix.path));
  if (!S_ISREG(st.st_mode)) throw XBaseError("Index " + ix.path.string() + " is not a file");
  ix.fileSize = static_cast<uint64_t>(st.st_size);
  if (ix.fileSize < static_cast<uint64_t>(format::kNtxHeaderSize))
    ix.Corrupt("truncated header (" + std::to_string(ix.fileSize) + " bytes)");

  uint8_t head[format::kNtxHeaderSize];
  ix.ReadExactly(head, sizeof head, 0);
  ix.header = ntx::ParseHeader(head, ix.fileSize, ix.path.string());

  const std::vector<FieldDef>& fields = table.fields();
  try {
    Expression key = Expression::Compile(ix.header.expression, fields, table.codec(), table.options());
    ix.spec = {key.type(), ix.header.keySize, ix.header.decimals};
  } catch (const XBaseError& e) {
    throw XBaseError("Index " + ix.path.string() + " has a key that does not fit table " +
                     table.path().string() + ": " + e.what());
  }
  auto mismatch = [&](const std::string& what) {
    throw XBaseError("Index " + ix.path.string() + " does not fit table " + table.path().string() +
                     ": " + what);
  };
  const int bare = ntx::BareFieldIndex(ix.header.expression, fields);
  if (bare >= 0) {
    ntx::KeySpec expected;
    try {
      expected = ntx::FieldKeySpec(fields[bare]);
    } catch (const XBaseError& e) {
      mismatch(e.what());
    }
    if (expected.length != ix.spec.length ||
        (expected.type == ValueType::Number && expected.decimals != ix.spec.decimals))
      mismatch("key " + fields[bare].name + " is " + std::to_string(ix.spec.length) +
               " bytes in the index and " + std::to_string(expected.length) + " in the table");
  }
  if (ix.spec.type == ValueType::Date && ix.spec.length != 8) mismatch("a date key is not 8 bytes");
  if (ix.spec.type == ValueType::Logical && ix.spec.length != 1) mismatch("a logical key is not 1 byte");
  if (ix.spec.type == ValueType::Number && ix.spec.decimals > 15)
    mismatch("a numeric key with more than 15 decimals");
  return index;
}

const std::filesystem::path& NtxIndex::path() const { return impl_->path; }
const std::string& NtxIndex::keyExpression() const { return impl_->header.expression; }
std::string NtxIndex::normalizedKey() const { return NormalizeKeyText(impl_->header.expression); }
ValueType NtxIndex::keyType() const { return impl_->spec.type; }
int NtxIndex::keyLength() const { return impl_->spec.length; }
uint64_t NtxIndex::pagesRead() const { return impl_->pagesRead.load(std::memory_order_relaxed); }

std::string NtxIndex::EncodeKey(const Value& value) const {
  std::string key(static_cast<size_t>(impl_->spec.length), ' ');
  if (!ntx::EncodeExact(impl_->spec, value, key.data()))
    throw XBaseError("value has no exact key in index " + impl_->path.string() +
                     " (too wide, too precise or not a number)");
  return key;
}

std::vector<uint32_t> NtxIndex::Range(const std::optional<std::string>& low, bool lowInclusive,
                                      const std::optional<std::string>& high,
                                      bool highInclusive) const {
  Bounds b;
  if (low) b.low = &*low;
  b.lowInclusive = lowInclusive;
  if (high) b.high = &*high;
  b.highInclusive = highInclusive;
  std::vector<uint32_t> out;
  impl_->WalkAll(b, [&](std::string_view, uint32_t recno) {
    out.push_back(recno);
    return true;
  });
  return out;
}

std::vector<uint32_t> NtxIndex::Equal(const std::string& key) const {
  return Range(key, true, key, true);
}

void NtxIndex::ForEach(const std::function<void(std::string_view key, uint32_t recno)>& visit) const {
  impl_->WalkAll(Bounds{}, [&](std::string_view key, uint32_t recno) {
    visit(key, recno);
    return true;
  });
}

void NtxIndex::ForEachRecno(const std::function<bool(uint32_t recno)>& visit) const {
  impl_->WalkAll(Bounds{}, [&](std::string_view, uint32_t recno) { return visit(recno); });
}

uint64_t NtxIndex::KeyCount() const {
  uint64_t n = 0;
  impl_->WalkAll(Bounds{}, [&](std::string_view, uint32_t) {
    ++n;
    return true;
  });
  return n;
}

uint64_t NtxIndex::KeyCapacity() const {
  // Every page but the header's holds at most maxItems keys.
  return (impl_->fileSize / kPageSize - 1) * impl_->header.maxItems;
}

namespace {

// How far Inspect goes: the header and the dates, or every page as well.
enum class Depth { Header, Pages };

// Opens the index when it passes every freshness test; `index` stays empty otherwise.
NtxIndex::Freshness Inspect(const std::filesystem::path& path, Table& table, std::string_view keyExpression,
                            Depth depth, std::shared_ptr<NtxIndex>* index) {
  using F = NtxIndex::Freshness;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return F::Missing;
  std::shared_ptr<NtxIndex> opened;
  try {
    opened = NtxIndex::Open(path, table);
  } catch (const XBaseError&) {
    return F::Unreadable;
  }
  if (opened->normalizedKey() != NormalizeKeyText(keyExpression)) return F::ForeignKey;
  bool indexOk = false, tableOk = false;
  const timespec indexTime = ModificationTime(opened->path(), &indexOk);
  const timespec tableTime = ModificationTime(table.path(), &tableOk);
  if (!indexOk || !tableOk || Earlier(indexTime, tableTime)) return F::OlderThanTable;
  const uint32_t records = table.RecordCount();
  if (depth == Depth::Header) {
    if (opened->KeyCapacity() < records) return F::MissingRecords;
    *index = std::move(opened);
    return F::Fresh;
  }
  // One key for each record the header counts, none twice and none for another record: a walk
  // of the pages with one bit per record, no key decoded. A count alone passes an index that
  // holds a stale key twice where a record's key is missing.
  std::vector<uint64_t> seen(records / 64 + 1, 0);
  uint64_t distinct = 0;
  bool stray = false;
  try {
    opened->ForEachRecno([&](uint32_t recno) {
      if (recno > records) {
        stray = true;
        return true;
      }
      uint64_t& word = seen[recno / 64];
      const uint64_t bit = uint64_t{1} << (recno % 64);
      if (word & bit) stray = true;
      else ++distinct;
      word |= bit;
      return true;
    });
  } catch (const XBaseError&) {
    return F::Unreadable;
  }
  if (distinct < records) return F::MissingRecords;
  if (stray) return F::StrayKeys;
  *index = std::move(opened);
  return F::Fresh;
}

}  // namespace

NtxIndex::Freshness NtxIndex::Check(const std::filesystem::path& path, Table& table,
                                    std::string_view keyExpression) {
  std::shared_ptr<NtxIndex> unused;
  return Inspect(ResolvePath(path), table, keyExpression, Depth::Pages, &unused);
}

NtxIndex::Freshness NtxIndex::CheckHeader(const std::filesystem::path& path, Table& table,
                                          std::string_view keyExpression) {
  std::shared_ptr<NtxIndex> unused;
  return Inspect(ResolvePath(path), table, keyExpression, Depth::Header, &unused);
}

}  // namespace xb
