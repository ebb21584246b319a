#include "reporting/detail_index.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <QHash>

namespace orv::reporting {

uint64_t HashValue(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return 0x9e3779b97f4a7c15ull;
    case Value::Kind::String: return qHash(v.text(), 0x51ed) * 0x100000001b3ull + 1;
    default: {
      double d = v.toNumber();
      if (d == 0) d = 0;  // -0 and 0 are equal
      return std::bit_cast<uint64_t>(d) * 0xff51afd7ed558ccdull + 2;
    }
  }
}

namespace {
uint64_t Combine(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull + (h >> 29); }
}  // namespace

DetailIndex::DetailIndex(const DataSource& source, const std::vector<int>& fields) {
  for (int f : fields) fields_.emplace_back(source, f);
  const int n = source.rowCount();
  std::vector<std::pair<uint64_t, int>> keyed(n);
  for (int r = 0; r < n; ++r) {
    uint64_t h = 0;
    for (const FieldReader& f : fields_) h = Combine(h, HashValue(f.At(r)));
    keyed[r] = {h, r};
  }
  std::sort(keyed.begin(), keyed.end());
  rows_.reserve(n);
  // Rows of one hash are split into groups of equal keys (a collision is rare but possible).
  std::vector<Value> key(fields_.size());
  for (size_t i = 0; i < keyed.size();) {
    size_t j = i;
    while (j < keyed.size() && keyed[j].first == keyed[i].first) ++j;
    std::vector<bool> taken(j - i, false);
    for (size_t a = i; a < j; ++a) {
      if (taken[a - i]) continue;
      for (size_t f = 0; f < fields_.size(); ++f) key[f] = fields_[f].At(keyed[a].second);
      Group g{keyed[i].first, static_cast<int>(rows_.size()), 0};
      for (size_t b = a; b < j; ++b) {
        if (taken[b - i] || (b != a && !KeyEquals(keyed[b].second, key))) continue;
        taken[b - i] = true;
        rows_.push_back(keyed[b].second);
        ++g.count;
      }
      groups_.push_back(g);
    }
    i = j;
  }
}

bool DetailIndex::KeyEquals(int row, const std::vector<Value>& key) const {
  for (size_t f = 0; f < fields_.size(); ++f)
    if (!(fields_[f].At(row) == key[f])) return false;
  return true;
}

void DetailIndex::Find(const std::vector<Value>& key, std::vector<int>* out) const {
  out->clear();
  uint64_t h = 0;
  for (const Value& v : key) h = Combine(h, HashValue(v));
  auto it = std::lower_bound(groups_.begin(), groups_.end(), h,
                             [](const Group& g, uint64_t x) { return g.hash < x; });
  for (; it != groups_.end() && it->hash == h; ++it) {
    if (!KeyEquals(rows_[it->first], key)) continue;
    out->assign(rows_.begin() + it->first, rows_.begin() + it->first + it->count);
    return;
  }
}

}  // namespace orv::reporting
