// Bulk build of an NTX index: every record's key sorted once, then the B-tree written bottom-up
// into a temporary file that replaces the target only when complete.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

#include "bytes/little_endian.h"
#include "xbase/error.h"
#include "xbase/file_io.h"
#include "xbase/format.h"
#include "xbase/ntx.h"
#include "xbase/ntx_key.h"
#include "xbase/names.h"
#include "xbase/ntx_layout.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace xb {

namespace {

using orv::bytes::StoreU16;
using orv::bytes::StoreU32;

constexpr int kPageSize = format::kNtxPageSize;
// Children of one page: max items + 1, and max items is at most 1020 / 11 - 1 = 91 (1-byte keys).
constexpr int kMaxChildren = 128;

// How the key of one record is computed: bare fields straight from the record bytes,
// anything else through the compiled expression.
enum class KeySource { CharField, DateField, NumberField, LogicalField, Expression };

// Keys of all records, one fixed-size slot per record in record order.
struct KeyTable {
  int length = 0;
  std::vector<char> bytes;
  const char* Key(uint32_t i) const { return bytes.data() + static_cast<size_t>(i) * length; }
};

// Writes the sorted keys as a B-tree in the classic layout: every key appears once, either in a
// leaf or as a separator in an interior page, and all leaves lie at the same depth.
class TreeWriter {
 public:
  TreeWriter(const KeyTable& keys, const std::vector<uint32_t>& order)
      : keys_(keys), order_(order), maxItems_(ntx::MaxItemsFor(keys.length)),
        itemSize_(keys.length + ntx::kItemHeaderSize) {
    // capacity_[h]: most keys a tree of height h holds.
    capacity_.push_back(0);
    capacity_.push_back(static_cast<uint64_t>(maxItems_));
    while (capacity_.back() < order_.size()) {
      const uint64_t below = capacity_.back();
      capacity_.push_back(maxItems_ + (maxItems_ + 1) * below);
    }
    image_.assign(kPageSize, 0);  // page 0: the header, written last
  }

  int maxItems() const { return maxItems_; }

  // Writes every page; returns the root page offset.
  uint32_t Write() { return Subtree(0, order_.size(), static_cast<int>(capacity_.size()) - 1); }

  std::vector<uint8_t>& image() { return image_; }

 private:
  uint32_t NewPage() {
    const size_t offset = image_.size();
    if (offset + kPageSize > UINT32_MAX) throw XBaseError("index would exceed 4 GB");
    image_.resize(offset + kPageSize, 0);
    return static_cast<uint32_t>(offset);
  }

  // Fills a page with `count` items whose keys are those of records positions[0 .. count);
  // children[i] (when given) goes left of item i and children[count] into the spare slot.
  uint32_t EmitPage(const uint32_t* positions, int count, const uint32_t* children) {
    const uint32_t offset = NewPage();
    uint8_t* page = image_.data() + offset;
    StoreU16(page + ntx::kPageCountOffset, static_cast<uint16_t>(count));
    for (int slot = 0; slot <= maxItems_; ++slot)
      StoreU16(page + ntx::SlotEntryOffset(slot), static_cast<uint16_t>(ntx::SlotOffset(maxItems_, itemSize_, slot)));
    for (int i = 0; i <= count; ++i) {
      uint8_t* item = page + ntx::SlotOffset(maxItems_, itemSize_, i);
      if (children) StoreU32(item + ntx::kItemChildOffset, children[i]);
      if (i == count) break;
      StoreU32(item + ntx::kItemRecnoOffset, positions[i] + 1);
      std::memcpy(item + ntx::kItemHeaderSize, keys_.Key(positions[i]), keys_.length);
    }
    return offset;
  }

  // Keys order_[lo, hi) as a tree of `height` levels.
  uint32_t Subtree(size_t lo, size_t hi, int height) {
    const uint64_t count = hi - lo;
    if (height <= 1) return EmitPage(order_.data() + lo, static_cast<int>(count), nullptr);
    // Fewest children that can hold the keys, the keys spread evenly over them: every page
    // below ends up at least about half full.
    const uint64_t below = capacity_[height - 1];
    const uint64_t children = std::max<uint64_t>(1, (count + 1 + below) / (below + 1));
    const uint64_t inChildren = count - (children - 1);
    const uint64_t base = inChildren / children, extra = inChildren % children;
    uint32_t childPages[kMaxChildren];
    uint32_t separators[kMaxChildren];
    size_t at = lo;
    for (uint64_t c = 0; c < children; ++c) {
      const size_t n = base + (c < extra ? 1 : 0);
      childPages[c] = Subtree(at, at + n, height - 1);
      at += n;
      if (c + 1 < children) separators[c] = order_[at++];
    }
    return EmitPage(separators, static_cast<int>(children - 1), childPages);
  }

  const KeyTable& keys_;
  const std::vector<uint32_t>& order_;
  const int maxItems_;
  const int itemSize_;
  std::vector<uint64_t> capacity_;
  std::vector<uint8_t> image_;
};

void CheckExpressionText(std::string_view text) {
  if (text.size() >= static_cast<size_t>(format::kNtxKeyExpressionLength))
    throw XBaseError("index key expression is longer than 255 characters");
  if (text.find_first_not_of(' ') == std::string_view::npos)
    throw XBaseError("index key expression is empty");
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) throw XBaseError("index key expression holds control characters");
}

enum class Existing { Replaced, Kept };

// Writes `image` under a temporary name beside `path`, syncs it and renames it over `path`; with
// Existing::Kept a file already at `path` is never replaced: returns false and leaves it.
bool WriteAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& image, Existing existing) {
  std::string tmp = path.string() + ".XXXXXX";
  FdGuard fd(::mkstemp(tmp.data()));
  if (fd.get() < 0) throw XBaseError(SysError("Cannot create index", path));
  bool placed = true;
  try {
    WriteAt(fd.get(), image.data(), image.size(), 0, path, "Cannot write index");
    if (::fchmod(fd.get(), 0644) != 0 || ::fdatasync(fd.get()) != 0 || ::close(fd.release()) != 0)
      throw XBaseError(SysError("Cannot write index", path));
    if (existing == Existing::Replaced) {
      if (::rename(tmp.c_str(), path.c_str()) != 0) throw XBaseError(SysError("Cannot replace index", path));
    } else if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      // A file system without the no-replace rename: a hard link fails just as surely when the
      // name is taken.
      int err = errno;
      if (err == EINVAL || err == ENOSYS) err = ::link(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
      if (err != 0 && err != EEXIST) {
        errno = err;
        throw XBaseError(SysError("Cannot create index", path));
      }
      placed = err == 0;
      ::unlink(tmp.c_str());
    }
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
  if (placed) SyncFolder(path.parent_path());
  return placed;
}

}  // namespace

void NtxIndex::Build(Table& table, std::string_view keyExpression, const std::filesystem::path& path) {
  WriteAtomically(path, Image(table, keyExpression), Existing::Replaced);
}

bool NtxIndex::Create(Table& table, std::string_view keyExpression, const std::filesystem::path& path) {
  const std::filesystem::path resolved = ResolvePath(path);
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(resolved, ec))) return false;
  return WriteAtomically(resolved, Image(table, keyExpression), Existing::Kept);
}

std::vector<uint8_t> NtxIndex::Image(Table& table, std::string_view keyExpression) {
  CheckExpressionText(keyExpression);
  const std::vector<FieldDef>& fields = table.fields();
  const Expression expr = Expression::Compile(keyExpression, fields, table.codec(), table.options());
  const uint32_t count = table.RecordCount();

  // Key type and size: a bare field keeps its own; other expressions take the size of their
  // value on the first record (a blank record when there is none).
  ntx::KeySpec spec;
  KeySource source = KeySource::Expression;
  const FieldDef* field = nullptr;
  const int bare = ntx::BareFieldIndex(keyExpression, fields);
  if (bare >= 0) {
    field = &fields[bare];
    spec = ntx::FieldKeySpec(*field);
    switch (field->type) {
      case FieldType::Character: source = KeySource::CharField; break;
      case FieldType::Date: source = KeySource::DateField; break;
      case FieldType::Numeric:
      case FieldType::Float: source = KeySource::NumberField; break;
      case FieldType::Logical: source = KeySource::LogicalField; break;
      case FieldType::Memo: break;  // FieldKeySpec refused it
    }
  } else {
    spec.type = expr.type();
    switch (spec.type) {
      case ValueType::String: {
        std::vector<uint8_t> sample;
        if (count > 0) {
          const uint8_t* first = table.ReadRecord(1);
          sample.assign(first, first + table.recordLength());
        } else {
          sample.assign(static_cast<size_t>(table.recordLength()), ' ');
        }
        spec.length = static_cast<int>(expr.Evaluate(sample.data()).text.size());
        if (spec.length == 0)
          throw XBaseError("index key " + std::string(keyExpression) + " gives an empty key");
        if (spec.length > ntx::kMaxKeySize)
          throw XBaseError("index key " + std::string(keyExpression) + " gives keys of " +
                           std::to_string(spec.length) + " bytes, more than " +
                           std::to_string(ntx::kMaxKeySize));
        break;
      }
      case ValueType::Number: spec.length = 10; break;
      case ValueType::Date: spec.length = 8; break;
      case ValueType::Logical: spec.length = 1; break;
    }
  }

  KeyTable keys;
  keys.length = spec.length;
  keys.bytes.resize(static_cast<size_t>(count) * spec.length);
  if (count > 0) {
    table.ForEachRecord(1, count, [&](uint32_t recno, const uint8_t* record) {
      char* out = keys.bytes.data() + static_cast<size_t>(recno - 1) * spec.length;
      switch (source) {
        case KeySource::CharField:
          std::memcpy(out, record + field->offset, spec.length);
          break;
        case KeySource::DateField: {
          std::string_view text = FieldBytes(record, *field);
          // Other writers leave empty dates as zeros or NULs: all are the empty date.
          const bool empty = text == "00000000" ||
                             text.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
          if (empty)
            std::memset(out, ' ', 8);
          else
            std::memcpy(out, text.data(), 8);
          break;
        }
        case KeySource::NumberField:
          ntx::EncodeNumber(GetNumber(record, *field).value_or(0.0), spec.length, spec.decimals, out);
          break;
        case KeySource::LogicalField:
          *out = GetLogical(record, *field) ? 'T' : 'F';
          break;
        case KeySource::Expression:
          ntx::EncodeStored(spec, expr.Evaluate(record), out);
          break;
      }
    });
  }

  // Key order, then record order among equal keys.
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  const size_t length = static_cast<size_t>(spec.length);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int c = std::memcmp(keys.Key(a), keys.Key(b), length);
    return c < 0 || (c == 0 && a < b);
  });

  TreeWriter writer(keys, order);
  ntx::Header header;
  header.root = writer.Write();
  header.itemSize = static_cast<uint16_t>(spec.length + ntx::kItemHeaderSize);
  header.keySize = static_cast<uint16_t>(spec.length);
  header.decimals = static_cast<uint16_t>(spec.type == ValueType::Number ? spec.decimals : 0);
  header.maxItems = static_cast<uint16_t>(writer.maxItems());
  header.halfPage = static_cast<uint16_t>(writer.maxItems() / 2);
  header.expression = std::string(keyExpression);
  ntx::WriteHeader(header, writer.image().data());
  return std::move(writer.image());
}

}  // namespace xb
