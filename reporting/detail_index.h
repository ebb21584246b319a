#pragma once
// The rows of a detail dataset grouped by their link key, built once per preparation so that
// each master row finds its detail rows by a binary search instead of a scan.
#include <cstdint>
#include <vector>

#include "reporting/data_source.h"
#include "reporting/value.h"

namespace orv::reporting {

// Hash of a value consistent with Value::operator== for values of the same kind.
uint64_t HashValue(const Value& v);

class DetailIndex {
 public:
  // Groups the rows of `source` by the values of `fields` (field indexes). The source must not
  // change while the index is used.
  DetailIndex(const DataSource& source, const std::vector<int>& fields);

  // Row numbers (in dataset order) whose key equals `key` (one value per link field), written
  // to `out` (cleared first). No allocation once `out` has grown to the largest group.
  void Find(const std::vector<Value>& key, std::vector<int>* out) const;

 private:
  struct Group {
    uint64_t hash;
    int first, count;  // range in rows_
  };
  bool KeyEquals(int row, const std::vector<Value>& key) const;

  std::vector<FieldReader> fields_;
  std::vector<int> rows_;     // row numbers grouped by key, each group in dataset order
  std::vector<Group> groups_; // sorted by hash
};

}  // namespace orv::reporting
