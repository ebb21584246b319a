#include "xbase/scan.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/plain_number.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace xb {

namespace {

// Records are read and tested this many bytes at a time, so a chunk is still in cache when
// its tests run.
constexpr size_t kChunkBytes = 256 * 1024;

// Grows `buffer` to hold at least `need` elements, without initialising them; never shrinks.
template <typename T>
void Reserve(std::unique_ptr<T[]>& buffer, size_t& capacity, size_t need) {
  if (need <= capacity) return;
  capacity = std::max(need, capacity + capacity / 2);
  buffer.reset(new T[capacity]);
}

// Whether the typed getters refuse the field's text (or, for Int32, its value).
bool TypedReadRefuses(const uint8_t* record, const FieldDef& f, FieldCheck::Kind kind) {
  try {
    switch (kind) {
      case FieldCheck::Kind::Number: GetNumber(record, f); break;
      case FieldCheck::Kind::Date: GetDate(record, f); break;
      case FieldCheck::Kind::Int32: {
        const std::optional<int64_t> v = GetInteger(record, f);
        return v && (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max());
      }
    }
    return false;
  } catch (const XBaseError&) {
    return true;
  }
}

FieldCheck::Kind KindOf(const FieldDef& f) {
  return f.type == FieldType::Date ? FieldCheck::Kind::Date : FieldCheck::Kind::Number;
}

// A table's chunks read in order into their places: each on the calling thread when it is asked
// for, or on a thread of its own while the caller works the one before (then a place is read
// into again only once the caller has released the chunk it held).
class ChunkReader {
 public:
  // REQUIRES: `data` holds every chunk when `keep`, else two chunks; chunks are asked for in order.
  ChunkReader(Table& table, uint32_t total, uint32_t chunk, size_t length, uint8_t* data, bool keep, bool ahead)
      : table_(table), total_(total), chunk_(chunk), length_(length), data_(data), keep_(keep) {
    if (ahead) thread_ = std::thread([this] { ReadAhead(); });
  }
  ~ChunkReader() {  // on every path, an exception of the caller's too
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  uint32_t Rows(uint32_t k) const { return std::min(chunk_, total_ - k * chunk_); }

  // The records of chunk k, read. Throws what reading it threw.
  uint8_t* Get(uint32_t k) {
    if (!thread_.joinable()) {
      Read(k);
      return Place(k);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return read_ > k || error_; });
    if (read_ > k) return Place(k);
    std::rethrow_exception(error_);  // the read stopped at chunk k
  }
  // The caller is done with chunk k: its place may take another.
  void Release(uint32_t k) {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = k + 1;
    }
    changed_.notify_all();
  }

 private:
  uint8_t* Place(uint32_t k) const { return data_ + size_t{keep_ ? k : k % 2} * chunk_ * length_; }
  void Read(uint32_t k) { table_.ReadRecords(k * chunk_ + 1, Rows(k), Place(k)); }

  void ReadAhead() {
    const uint32_t chunks = (total_ + chunk_ - 1) / chunk_;
    for (uint32_t k = 0; k < chunks; ++k) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || keep_ || k < released_ + 2; });
        if (stop_) return;
      }
      std::exception_ptr error;
      try {
        Read(k);
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (error) error_ = error;
        else read_ = k + 1;
      }
      changed_.notify_all();
      if (error) return;
    }
  }

  Table& table_;
  const uint32_t total_, chunk_;
  const size_t length_;
  uint8_t* const data_;
  const bool keep_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint32_t read_ = 0, released_ = 0;  // chunks read, chunks the caller is done with
  bool stop_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: started once everything it uses is set
};

}  // namespace

std::string ShownFieldText(const uint8_t* record, const FieldDef& f) {
  std::string_view text = FieldBytes(record, f);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return out;
}

struct FieldCheck::Entry {
  const FieldDef* field;
  Kind kind;
  plain::PlainShape shape;  // on: the usual text of an N field is read a word at a time
  int64_t int32Limit;       // Int32: the largest scaled value that still fits
  int slot;                 // Number: where CheckRows puts its value
  double scale;             // Number: 10^decimals, as NumberReader divides by it
};

FieldCheck::FieldCheck() = default;
FieldCheck::FieldCheck(FieldCheck&&) noexcept = default;
FieldCheck& FieldCheck::operator=(FieldCheck&&) noexcept = default;
FieldCheck::~FieldCheck() = default;

int FieldCheck::Add(const FieldDef& field, Kind kind) {
  Entry e{&field, kind, {}, 0, kind == Kind::Number ? values_++ : -1, 1};
  // The same shape as NumberReader's, so both give the same double.
  if (kind != Kind::Date && field.decimals >= 0 && field.decimals < field.length &&
      field.length <= plain::kMaxFixedFieldLength) {
    e.shape = plain::MakePlainShape(field.length, field.decimals);
    e.scale = static_cast<double>(e.shape.scale);
    // The usual text has no sign: its integer part fits while it stays at most INT32_MAX.
    e.int32Limit = (int64_t{std::numeric_limits<int32_t>::max()} + 1) * e.shape.scale - 1;
  }
  entries_.push_back(e);
  return e.slot;
}

bool FieldCheck::empty() const { return entries_.empty(); }

const FieldDef* FieldCheck::FirstMalformed(const uint8_t* record) const {
  for (const Entry& e : entries_) {
    const char* p = reinterpret_cast<const char*>(record) + e.field->offset;
    int64_t m;
    switch (e.kind) {
      case Kind::Number:
        if (e.shape.on && plain::ReadPlain(p, e.shape, &m)) continue;
        break;
      case Kind::Int32:
        if (e.shape.on && plain::ReadPlain(p, e.shape, &m) && m <= e.int32Limit) continue;
        break;
      case Kind::Date:
        if (e.field->length == 8 && plain::IsPlainDate(p)) continue;
        break;
    }
    if (TypedReadRefuses(record, *e.field, e.kind)) return e.field;
  }
  return nullptr;
}

void FieldCheck::CheckRows(const uint8_t* block, size_t length, const uint32_t* rows, uint32_t n, uint32_t firstRow,
                           uint8_t* bad, double* values) const {
  std::memset(bad, 0, n);
  const size_t slots = static_cast<size_t>(values_);
  for (const Entry& e : entries_) {
    const uint8_t* const base = block + e.field->offset;
    auto at = [&](uint32_t k) { return size_t{rows[k] - firstRow} * length; };
    const bool keepValue = e.kind == Kind::Number && values;
    // Text off the quick path: the typed getters decide, and give a Number's value.
    auto slow = [&](uint32_t k) {
      const uint8_t* record = block + at(k);
      if (!keepValue) {
        bad[k] |= static_cast<uint8_t>(TypedReadRefuses(record, *e.field, e.kind));
        return;
      }
      try {
        values[k * slots + static_cast<size_t>(e.slot)] = GetNumber(record, *e.field).value_or(0);
      } catch (const XBaseError&) {
        bad[k] = 1;
      }
    };
    if (e.kind == Kind::Date) {
      for (uint32_t k = 0; k < n; ++k)
        if (e.field->length != 8 || !plain::IsPlainDate(reinterpret_cast<const char*>(base + at(k)))) slow(k);
      continue;
    }
    if (!e.shape.on) {
      for (uint32_t k = 0; k < n; ++k) slow(k);
      continue;
    }
    // One loop per field keeps its shape in registers, as the filter's column tests do.
    plain::WithPlainReader(e.shape, [&](auto read) {
      const int64_t limit = e.kind == Kind::Int32 ? e.int32Limit : std::numeric_limits<int64_t>::max();
      double* value = keepValue ? values + e.slot : nullptr;
      for (uint32_t k = 0; k < n; ++k) {
        int64_t m;
        if (read(reinterpret_cast<const char*>(base + at(k)), e.shape, &m) && m <= limit) [[likely]] {
          if (value) value[k * slots] = static_cast<double>(m) / e.scale;
        } else {
          slow(k);
        }
      }
      return 0;
    });
  }
}

Scanner::Scanner() = default;
Scanner::~Scanner() = default;

void Scanner::Select(Table& table, const Expression* filter, const FieldCheck* check) {
  Run(table, filter, check, true, {});
}

void Scanner::Run(Table& table, const Expression* filter, const FieldCheck* check, bool keep,
                  const std::function<void(const uint8_t* block, uint32_t first)>& chunkDone) {
  if (filter && filter->type() != ValueType::Logical)
    throw ExpressionError(filter->text(), "the expression is not a condition");
  count_ = 0;
  slots_ = 0;
  malformed_.clear();
  length_ = static_cast<size_t>(table.recordLength());
  const uint32_t total = table.RecordCount();
  if (total == 0) return;
  const uint32_t chunk = static_cast<uint32_t>(std::clamp<size_t>(kChunkBytes / length_, 1, total));
  Reserve(data_, dataCapacity_, (keep ? size_t{total} : std::min<size_t>(2 * size_t{chunk}, total)) * length_);
  Reserve(rows_, rowsCapacity_, keep ? total : chunk);
  const bool checked = check && !check->empty();
  // The check's values are kept beside the rows a Select keeps (a visitor's rows are not kept).
  slots_ = checked && keep ? static_cast<size_t>(check->values()) : 0;
  if (slots_) Reserve(values_, valuesCapacity_, size_t{total} * slots_);
  if (chunk > flagsCapacity_) {
    flagsCapacity_ = chunk;
    match_.reset(new uint8_t[chunk]);
    bad_.reset(new uint8_t[chunk]);
  }

  ChunkReader reader(table, total, chunk, length_, data_.get(), keep, readAhead_ && total > chunk);
  for (uint32_t k = 0, first = 0; first < total; ++k) {
    const uint32_t n = reader.Rows(k);
    uint8_t* block = reader.Get(k);
    if (!keep) count_ = 0;
    uint8_t* match = match_.get();
    uint8_t* bad = bad_.get();
    if (filter) filter->MatchBlock(block, n, length_, match, bad);
    else std::memset(match, 1, n);
    const uint32_t start = count_;
    // Every row index is written and only the live matching ones kept: no branch on the outcome.
    uint32_t* out = rows_.get();
    uint32_t kept = count_;
    for (uint32_t i = 0; i < n; ++i) {
      out[kept] = first + i;
      kept += match[i] & static_cast<uint8_t>(block[size_t{i} * length_] != '*');
    }
    count_ = kept;
    if (filter && std::memchr(bad, 1, n)) {
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* rec = block + size_t{i} * length_;
        if (!bad[i] || rec[0] == '*') continue;
        const FieldDef* field = nullptr;
        for (int f : filter->FieldsRead()) {
          const FieldDef& def = table.fields()[static_cast<size_t>(f)];
          if (TypedReadRefuses(rec, def, KindOf(def))) {
            field = &def;
            break;
          }
        }
        malformed_.push_back({first + i + 1, field, field ? ShownFieldText(rec, *field) : std::string()});
      }
    }
    if (checked) {
      // The filter's flags were read above: bad_ now takes the check's.
      double* values = slots_ ? values_.get() + size_t{start} * slots_ : nullptr;
      check->CheckRows(block, length_, out + start, count_ - start, first, bad, values);
      uint32_t to = start;
      for (uint32_t j = start; j < count_; ++j) {
        if (bad[j - start]) [[unlikely]] {
          const uint8_t* rec = block + size_t{out[j] - first} * length_;
          if (const FieldDef* field = check->FirstMalformed(rec)) {
            malformed_.push_back({out[j] + 1, field, ShownFieldText(rec, *field)});
            continue;
          }
        }
        if (slots_ && to != j)
          std::copy_n(values_.get() + size_t{j} * slots_, slots_, values_.get() + size_t{to} * slots_);
        out[to++] = out[j];
      }
      count_ = to;
    }
    if (chunkDone) chunkDone(block, first);
    reader.Release(k);
    first += n;
  }
  if (!keep) count_ = 0;
  std::sort(malformed_.begin(), malformed_.end(),
            [](const MalformedRow& a, const MalformedRow& b) { return a.recno < b.recno; });
}

uint64_t Scanner::bytesHeld() const {
  return dataCapacity_ + rowsCapacity_ * sizeof(uint32_t) + valuesCapacity_ * sizeof(double) + 2 * flagsCapacity_;
}

}  // namespace xb
