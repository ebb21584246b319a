#include "data/row_order.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace orv::data {

void RowOrder::SetKeys(std::vector<int> keys, bool descending) {
  keys_ = std::move(keys);
  descending_ = descending;
  perm_.clear();
}

void RowOrder::Invalidate() { perm_.clear(); }

void RowOrder::Clear() { perm_.clear(); }

int RowOrder::CompareKeys(const std::vector<Column>& columns, uint32_t a, uint32_t b) const {
  for (int k : keys_) {
    int c = columns[static_cast<size_t>(k)].Compare(a, b);
    if (c != 0) return descending_ ? -c : c;
  }
  return 0;
}

namespace {

// A key column's arrays, fetched once per sort instead of once per comparison.
struct KeyRef {
  const uint8_t* nulls;
  const int64_t* ints;     // integral columns
  const double* floats;    // Float
  const uint32_t* stringIds;  // String: ids into texts
  const textpool::TextPool* texts;
};

template <bool kAllIntegral>
struct RowLess {
  const std::vector<KeyRef>& keys;
  int sign;  // -1 for descending
  bool operator()(uint32_t a, uint32_t b) const {
    for (const KeyRef& k : keys) {
      int c = 0;
      const bool na = k.nulls[a] != 0, nb = k.nulls[b] != 0;
      if (na || nb) {
        c = static_cast<int>(nb) - static_cast<int>(na);  // null first
      } else if (kAllIntegral || k.ints) {
        c = (k.ints[a] > k.ints[b]) - (k.ints[a] < k.ints[b]);
      } else if (k.floats) {
        c = (k.floats[a] > k.floats[b]) - (k.floats[a] < k.floats[b]);
      } else {
        const uint32_t ia = k.stringIds[a], ib = k.stringIds[b];
        c = ia == ib ? 0 : k.texts->at(ia).compare(k.texts->at(ib));
      }
      if (c != 0) return sign * c < 0;
    }
    return a < b;
  }
};

template <typename Less>
void SortTail(std::vector<uint32_t>& perm, size_t sorted, const Less& less) {
  auto mid = perm.begin() + static_cast<ptrdiff_t>(sorted);
  std::sort(mid, perm.end(), less);
  // Every new row number is larger than the old ones, so a stable merge keeps append order
  // among equal keys.
  std::inplace_merge(perm.begin(), mid, perm.end(), less);
}

// Sorts rows by up to kKeys integral keys on copies of the keys laid side by side with the
// row number: no indirection per comparison, which is what makes sorting a million rows
// cheap. A null is the smallest value (INT64_MIN, which the caller checked no value uses).
template <size_t kKeys>
void SortIntegralRange(const std::vector<KeyRef>& keys, int sign, uint32_t* first, uint32_t* last) {
  struct Entry {
    int64_t key[kKeys];
    uint32_t row;
  };
  std::vector<Entry> entries(static_cast<size_t>(last - first));
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint32_t r = first[i];
    entries[i].row = r;
    for (size_t k = 0; k < kKeys; ++k) entries[i].key[k] = keys[k].nulls[r] ? INT64_MIN : keys[k].ints[r];
  }
  std::sort(entries.begin(), entries.end(), [sign](const Entry& a, const Entry& b) {
    for (size_t k = 0; k < kKeys; ++k)
      if (a.key[k] != b.key[k]) return sign > 0 ? a.key[k] < b.key[k] : a.key[k] > b.key[k];
    return a.row < b.row;
  });
  for (size_t i = 0; i < entries.size(); ++i) first[i] = entries[i].row;
}

// Whether SortIntegralRange can stand in for RowLess on these rows.
bool PackableKeys(const std::vector<KeyRef>& keys, const uint32_t* first, const uint32_t* last) {
  if (keys.empty() || keys.size() > 3) return false;
  for (const KeyRef& k : keys) {
    if (!k.ints) return false;
    for (const uint32_t* r = first; r != last; ++r)
      if (!k.nulls[*r] && k.ints[*r] == INT64_MIN) return false;
  }
  return true;
}

}  // namespace

const std::vector<uint32_t>& RowOrder::Resolve(const std::vector<Column>& columns, size_t rowCount) {
  if (keys_.empty()) {
    perm_.clear();
    return perm_;
  }
  const size_t sorted = perm_.size();
  if (sorted == rowCount) return perm_;
  std::vector<KeyRef> refs;
  bool allIntegral = true;
  for (int k : keys_) {
    const Column& c = columns[static_cast<size_t>(k)];
    const bool integral = c.integral();
    allIntegral = allIntegral && integral;
    refs.push_back({c.nullData(), integral ? c.intData() : nullptr,
                    c.type() == FieldType::Float ? c.floatData() : nullptr,
                    c.type() == FieldType::String ? c.stringIdData() : nullptr, &c.texts()});
  }
  perm_.reserve(rowCount);
  for (size_t r = sorted; r < rowCount; ++r) perm_.push_back(static_cast<uint32_t>(r));
  const int sign = descending_ ? -1 : 1;
  uint32_t* tail = perm_.data() + sorted;
  uint32_t* end = perm_.data() + perm_.size();
  if (allIntegral && PackableKeys(refs, tail, end)) {
    switch (refs.size()) {
      case 1: SortIntegralRange<1>(refs, sign, tail, end); break;
      case 2: SortIntegralRange<2>(refs, sign, tail, end); break;
      default: SortIntegralRange<3>(refs, sign, tail, end); break;
    }
    std::inplace_merge(perm_.begin(), perm_.begin() + static_cast<ptrdiff_t>(sorted), perm_.end(), RowLess<true>{refs, sign});
  } else if (allIntegral) {
    SortTail(perm_, sorted, RowLess<true>{refs, sign});
  } else {
    SortTail(perm_, sorted, RowLess<false>{refs, sign});
  }
  return perm_;
}

void RowOrder::EraseRow(uint32_t row) {
  if (perm_.empty()) return;
  size_t out = 0;
  for (uint32_t r : perm_) {
    if (r == row) continue;
    perm_[out++] = r > row ? r - 1 : r;
  }
  perm_.resize(out);
}

}  // namespace orv::data

