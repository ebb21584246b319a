#include "xbase/query.h"

#include <algorithm>
#include <limits>

#include "xbase/error.h"
#include "xbase/ntx.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace xb {

namespace {

// Bounds on an index's keys gathered from the top-level AND terms that name its key.
struct KeyBounds {
  std::optional<std::string> low, high;
  bool lowInclusive = true, highInclusive = true;
  bool any = false;
};

// Tightens `b` with one term; false when the term cannot be expressed as a key bound
// (then the caller simply ignores the term: the full expression is tested anyway).
bool AddTerm(const NtxIndex& index, const Expression::IndexTerm& term, KeyBounds* b) {
  if (term.constant.type != index.keyType()) return false;
  if (term.constant.type == ValueType::Date && !term.constant.date) return false;
  if (term.constant.type == ValueType::String) {
    // Keys are blank-padded to the key length; a longer constant has no exact key form.
    std::string_view s = term.constant.text;
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.size() > static_cast<size_t>(index.keyLength())) return false;
  }
  std::string key;
  try {
    key = index.EncodeKey(term.constant);
  } catch (const XBaseError&) {
    return false;  // a value the key cannot hold: leave it to the full test
  }
  auto raiseLow = [&](bool inclusive) {
    if (!b->low || key > *b->low || (key == *b->low && !inclusive)) {
      b->low = key;
      b->lowInclusive = inclusive;
    }
  };
  auto lowerHigh = [&](bool inclusive) {
    if (!b->high || key < *b->high || (key == *b->high && !inclusive)) {
      b->high = key;
      b->highInclusive = inclusive;
    }
  };
  switch (term.op) {
    case Expression::Op::Eq: raiseLow(true); lowerHigh(true); break;
    case Expression::Op::Gt: raiseLow(false); break;
    case Expression::Op::Ge: raiseLow(true); break;
    case Expression::Op::Lt: lowerHigh(false); break;
    case Expression::Op::Le: lowerHigh(true); break;
  }
  b->any = true;
  return true;
}

}  // namespace

Query::Query(Table& table, std::string_view expression) : table_(&table) {
  std::optional<Expression> filter;
  std::string_view trimmed = expression;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  if (!trimmed.empty()) {
    filter.emplace(Expression::Compile(expression, table.fields(), table.codec(), table.options()));
    if (filter->type() != ValueType::Logical)
      throw ExpressionError(std::string(expression), "the expression is not a condition");
  }

  const uint32_t count = table.RecordCount();
  if (filter) {
    auto terms = filter->IndexTerms();
    for (const auto& index : table.indexes()) {
      if (terms.empty()) break;
      KeyBounds bounds;
      const std::string key = index->normalizedKey();
      for (const auto& term : terms)
        if (term.keyText == key) AddTerm(*index, term, &bounds);
      if (!bounds.any) continue;
      std::vector<uint32_t> candidates =
          index->Range(bounds.low, bounds.lowInclusive, bounds.high, bounds.highInclusive);
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
      for (uint32_t recno : candidates) {
        if (recno == 0 || recno > count) continue;
        const uint8_t* rec = table.ReadRecord(recno);
        if (rec[0] != '*' && filter->Matches(rec)) rows_.push_back(recno);
      }
      usedIndex_ = true;
      break;
    }
  }
  if (!usedIndex_ && count > 0) {
    if (filter) {
      // A block at a time, so the filter runs each of its tests over the whole block.
      const size_t len = static_cast<size_t>(table.recordLength());
      std::vector<uint8_t> match;
      for (uint32_t recno = 1; recno <= count;) {
        const uint8_t* block = nullptr;
        const size_t got = table.ReadBlock(recno, count - recno + 1, &block);
        if (match.size() < got) match.resize(got);
        filter->MatchBlock(block, got, len, match.data());
        // Every row is written and only the matching ones kept: no branch on the outcome.
        const size_t base = rows_.size();
        rows_.resize(base + got);
        uint32_t* out = rows_.data() + base;
        size_t kept = 0;
        for (size_t i = 0; i < got; ++i) {
          out[kept] = recno + static_cast<uint32_t>(i);
          kept += match[i] & static_cast<uint8_t>(block[i * len] != '*');
        }
        rows_.resize(base + kept);
        recno += static_cast<uint32_t>(got);
      }
    } else {
      table.ForEachRecord(1, count, [&](uint32_t recno, const uint8_t* rec) {
        if (rec[0] != '*') rows_.push_back(recno);
      });
    }
  }
  pos_ = 0;
}

uint32_t Query::Count() const { return static_cast<uint32_t>(rows_.size()); }
bool Query::Eof() const { return pos_ >= static_cast<int64_t>(rows_.size()); }
bool Query::Bof() const { return pos_ < 0 || rows_.empty(); }
void Query::First() { pos_ = 0; }
void Query::Last() { pos_ = rows_.empty() ? 0 : static_cast<int64_t>(rows_.size()) - 1; }
void Query::Next() { Skip(1); }
void Query::Prior() { Skip(-1); }
void Query::Skip(int n) {
  pos_ += n;
  if (pos_ < -1) pos_ = -1;
  if (pos_ > static_cast<int64_t>(rows_.size())) pos_ = static_cast<int64_t>(rows_.size());
}

uint32_t Query::RecNo() const {
  if (Eof() || pos_ < 0) throw XBaseError("no current row in " + table_->path().filename().string());
  return rows_[static_cast<size_t>(pos_)];
}

bool Query::usedIndex() const { return usedIndex_; }

const uint8_t* Query::Record() { return table_->ReadRecord(RecNo()); }

const FieldDef& Query::FieldNamed(std::string_view name) const {
  int i = table_->FieldIndex(name);
  if (i < 0)
    throw XBaseError("field " + std::string(name) + " not found in " + table_->path().filename().string());
  return table_->fields()[static_cast<size_t>(i)];
}

std::optional<int32_t> Query::GetInt32(std::string_view field) {
  const FieldDef& f = FieldNamed(field);
  std::optional<int64_t> v = GetInteger(Record(), f);
  if (!v) return std::nullopt;
  if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
    throw XBaseError("value of field " + f.name + " does not fit a 32-bit integer");
  return static_cast<int32_t>(*v);
}

std::optional<double> Query::GetDouble(std::string_view field) { return GetNumber(Record(), FieldNamed(field)); }
std::optional<Date> Query::GetDate(std::string_view field) { return xb::GetDate(Record(), FieldNamed(field)); }
bool Query::GetLogical(std::string_view field) { return xb::GetLogical(Record(), FieldNamed(field)); }
std::string Query::GetString(std::string_view field) {
  return GetText(Record(), FieldNamed(field), table_->codec());
}
std::string Query::GetTrimString(std::string_view field) {
  return GetTrimmedText(Record(), FieldNamed(field), table_->codec());
}

}  // namespace xb
