#pragma once
// Whole-table scans for reports. Each table is read once, a chunk at a time, into buffers the
// Scanner keeps for its lifetime (one per run: nothing is freed, trimmed or faulted in again per
// table once they have grown to the largest table read); the filter tests each chunk while it
// is in cache, and the matching rows are handed out as views of the bytes read (no second read,
// no copy). A row whose number or date field, tested by the filter or named in a FieldCheck,
// holds text the typed getters refuse is left out and listed, never read as 0 or empty.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xbase/field.h"

namespace xb {

class Expression;
class Table;

// Number and date fields whose text must be well formed for a row to be read: the fields a
// caller reads through the typed getters. The usual text costs a word test per field; only
// other text goes through the typed getters themselves, so both agree on what is malformed.
class FieldCheck {
 public:
  enum class Kind {
    Number,  // N/F: GetNumber accepts it (blank is fine)
    Int32,   // N/F: GetInteger accepts it and the value fits 32 bits
    Date,    // D: GetDate accepts it (blank is fine)
  };
  FieldCheck();
  FieldCheck(FieldCheck&&) noexcept;
  FieldCheck& operator=(FieldCheck&&) noexcept;
  ~FieldCheck();

  // Adds `field` (REQUIRES: N or F for Number and Int32, D for Date; it must outlive this).
  // Returns the slot of a Number field's value (see FirstMalformed), -1 for other kinds.
  int Add(const FieldDef& field, Kind kind);
  bool empty() const;
  // Value slots: one per Number field, in the order they were added.
  int values() const { return values_; }
  // The first added field whose text in `record` is malformed, or nullptr.
  const FieldDef* FirstMalformed(const uint8_t* record) const;
  // The same test a field at a time over `n` rows of a block of records `length` bytes long:
  // row k is the record `rows[k] - firstRow` of `block`. bad[k] = 1 when row k has a malformed
  // field (0 otherwise). With `values`, a well-formed row k's Number values go to
  // values + k * values(), by slot: each was parsed to test it, so a reader of the row need not
  // parse it again. A value is GetNumber(record, field).value_or(0), the same double.
  void CheckRows(const uint8_t* block, size_t length, const uint32_t* rows, uint32_t n, uint32_t firstRow,
                 uint8_t* bad, double* values) const;

 private:
  struct Entry;
  std::vector<Entry> entries_;
  int values_ = 0;
};

// A live row a scan left out, with the first field found holding malformed text.
struct MalformedRow {
  uint32_t recno;
  const FieldDef* field;  // in the table's field list
  std::string text;  // the field's text, blanks around removed, control bytes shown as '?'
};

// Field `f`'s text in `record` as a message shows it: blanks around removed, control bytes
// shown as '?'.
std::string ShownFieldText(const uint8_t* record, const FieldDef& f);

class Scanner {
 public:
  Scanner();
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Reads `table` whole and selects its live rows that `filter` matches (null: every live
  // row), in record order; a live row is left out, and listed in malformed(), when the filter
  // read malformed text in it or `check` finds a malformed field in a row the filter matched.
  // REQUIRES: `filter` was compiled for `table`'s fields. Throws ExpressionError when `filter`
  // is not a condition, XBaseError when the table cannot be read. The rows stay valid until the
  // next Select.
  void Select(Table& table, const Expression* filter, const FieldCheck* check = nullptr);

  // The same selection handed to `visit(recno, record)` a chunk at a time, straight from the
  // chunk read (the record is valid during the call): memory stays one chunk whatever the
  // table's size. Count() and Record() are not kept; malformed() is.
  template <typename Visit>
  void ForEach(Table& table, const Expression* filter, const FieldCheck* check, Visit&& visit) {
    Run(table, filter, check, false, [&](const uint8_t* block, uint32_t first) {
      for (uint32_t i = 0; i < count_; ++i) visit(rows_[i] + 1, block + size_t{rows_[i] - first} * length_);
    });
  }

  // With read-ahead on, a table of more than one chunk is read on a thread of its own, a chunk
  // ahead of the one being tested and handed out (the table must not be used elsewhere during
  // the scan). For a caller with a core to spare; off by default.
  void SetReadAhead(bool on) { readAhead_ = on; }

  uint32_t Count() const { return count_; }                     // rows selected
  uint32_t RecNo(uint32_t i) const { return rows_[i] + 1; }      // of the i-th (REQUIRES i < Count())
  const uint8_t* Record(uint32_t i) const { return data_.get() + size_t{rows_[i]} * length_; }
  // The i-th row's values of the Select's check, by its value slots (FieldCheck::values());
  // nullptr when the check had no Number field or there was no check.
  const double* Values(uint32_t i) const { return slots_ ? values_.get() + size_t{i} * slots_ : nullptr; }
  // The rows left out for malformed text, in record order.
  const std::vector<MalformedRow>& malformed() const { return malformed_; }
  // Bytes of the buffers held (they grow to the largest table read and stay).
  uint64_t bytesHeld() const;

 private:
  // Reads `table` a chunk at a time, into its place in the buffer when `keep`, else into one of
  // two chunk places by turns, selecting into rows_ (from 0 for each chunk unless `keep`); calls
  // `chunkDone(block, first index of the block)` after each chunk.
  void Run(Table& table, const Expression* filter, const FieldCheck* check, bool keep,
           const std::function<void(const uint8_t* block, uint32_t first)>& chunkDone);

  std::unique_ptr<uint8_t[]> data_;  // the table's records
  std::unique_ptr<uint32_t[]> rows_;  // 0-based record indexes of the rows selected
  std::unique_ptr<double[]> values_;  // slots_ per row selected, in the order of rows_
  std::unique_ptr<uint8_t[]> match_, bad_;  // per record of a chunk
  size_t dataCapacity_ = 0, rowsCapacity_ = 0, valuesCapacity_ = 0, flagsCapacity_ = 0;
  size_t slots_ = 0;  // value slots kept per row by the last Select
  size_t length_ = 0;
  uint32_t count_ = 0;
  bool readAhead_ = false;
  std::vector<MalformedRow> malformed_;
};

}  // namespace xb
