#pragma once
// The rows of an in-memory dataset in index order: by the key columns, rows with equal keys
// in append order (row number as the last key). Kept lazily, so that appending many rows
// costs nothing per row: rows appended since the last use are sorted on their own and then
// merged in, O(k log k + n) instead of a full sort.
#include <cstdint>
#include <vector>

#include "data/mem_column.h"

namespace orv::data {

class RowOrder {
 public:
  // Key columns by position in `columns` of Resolve; an empty list means append order.
  void SetKeys(std::vector<int> keys, bool descending);
  const std::vector<int>& keys() const { return keys_; }
  bool descending() const { return descending_; }
  void Invalidate();  // a key value changed: the next Resolve sorts everything
  void Clear();       // no rows

  // Rows 0 .. rowCount-1 in order. REQUIRES: rows are only ever appended between calls, apart
  // from EraseRow and Invalidate. With no keys, returns an empty vector (order = row number).
  const std::vector<uint32_t>& Resolve(const std::vector<Column>& columns, size_t rowCount);
  // Row `row` was erased from the columns: drop it and renumber the rows after it.
  void EraseRow(uint32_t row);

  // Key order of two rows, ignoring the row numbers (descending applied): <0, 0, >0.
  int CompareKeys(const std::vector<Column>& columns, uint32_t a, uint32_t b) const;

 private:
  std::vector<int> keys_;
  bool descending_ = false;
  std::vector<uint32_t> perm_;  // rows 0 .. perm_.size()-1, in order
};

}  // namespace orv::data
