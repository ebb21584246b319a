#pragma once
// A filtered view of a table: the live rows an expression matches, in record order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/date.h"
#include "xbase/expr.h"

namespace xb {

class Table;

class Query {
 public:
  // Selects the live rows of `table` that `expression` matches ("" selects every live row).
  // When an attached index's key matches an "= / < / <= / > / >=" term of the top-level AND,
  // the candidates come from the index and the whole expression is still tested on each, so
  // the result equals a full scan. Throws ExpressionError. Positions on the first row.
  Query(Table& table, std::string_view expression);

  uint32_t Count() const;
  bool Eof() const;  // past the last row (or empty)
  bool Bof() const;  // before the first row (or empty)
  void First();
  void Last();
  void Next();   // Skip(1)
  void Prior();  // Skip(-1)
  void Skip(int n);
  uint32_t RecNo() const;  // REQUIRES: !Eof() && !Bof()
  bool usedIndex() const;

  // Typed getters of the current row by field name (any case). Throw XBaseError for an unknown
  // field or at Eof. Blank N and D read as nullopt; GetInt32 throws when the value does not fit.
  std::optional<int32_t> GetInt32(std::string_view field);
  std::optional<double> GetDouble(std::string_view field);
  std::optional<Date> GetDate(std::string_view field);
  bool GetLogical(std::string_view field);
  std::string GetString(std::string_view field);      // as stored, decoded to UTF-8
  std::string GetTrimString(std::string_view field);  // trailing blanks removed
  const uint8_t* Record();                            // raw bytes of the current row

 private:
  const FieldDef& FieldNamed(std::string_view name) const;
  Table* table_;
  std::vector<uint32_t> rows_;
  int64_t pos_ = 0;  // index into rows_; -1 = Bof, rows_.size() = Eof
  bool usedIndex_ = false;
};

}  // namespace xb
