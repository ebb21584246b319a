#pragma once
// xBase expressions: parsed once, compiled against a table's fields, evaluated on raw
// record bytes. Fields the expression does not name are never decoded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/date.h"
#include "xbase/field.h"
#include "xbase/options.h"

namespace xb {

class Codec;

enum class ValueType { Number, String, Date, Logical };

// A value computed by an expression. Strings are bytes in the table's code page.
// A blank N field evaluates as 0 and a blank D field as the empty date (null date, which
// sorts before every date; DTOS gives 8 blanks, YEAR/MONTH/DAY give 0).
struct Value {
  ValueType type = ValueType::Logical;
  double number = 0;
  std::string text;
  std::optional<Date> date;
  bool logical = false;

  static Value Num(double v);
  static Value Str(std::string bytes);
  static Value DateV(std::optional<Date> d);
  static Value Bool(bool b);
};

class Expression {
 public:
  // Compiles `text` for records with `fields`. String literals are UTF-8 and are converted
  // with `codec`. Throws ExpressionError ("Invalid Query Expression " + text) for any syntax,
  // name or type error; a malformed expression never means "all rows".
  static Expression Compile(std::string_view text, const std::vector<FieldDef>& fields,
                            const Codec& codec, const Options& options = {});
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  ~Expression();

  const std::string& text() const;
  ValueType type() const;
  // REQUIRES: type() == Logical. `record` points at the deletion flag. No allocation for
  // comparisons of fields with constants.
  bool Matches(const uint8_t* record) const;
  Value Evaluate(const uint8_t* record) const;
  // Matches for `count` records `stride` bytes apart, the first at `first`: match[i] becomes 1
  // when record i matches, else 0. The same results as Matches, faster over a block of rows.
  // With `malformed` (count bytes), malformed[i] becomes 1 when a test of record i read an N or
  // D field whose text is neither blank nor a number or date (what the typed getters refuse);
  // such a record then does not match. Only text the word reader refuses pays for this.
  // REQUIRES: type() == Logical; `match` holds `count` bytes.
  void MatchBlock(const uint8_t* first, size_t count, size_t stride, uint8_t* match,
                  uint8_t* malformed = nullptr) const;
  // The N, F and D fields the expression reads (indexes into the compile-time field list), in
  // field order: where to look for the field a malformed record holds.
  const std::vector<int>& FieldsRead() const;

  // A top-level AND term "<key> <op> <constant>" (or "<constant> <op> <key>", turned round)
  // that an index on <key> can answer. keyText is NormalizeKeyText of the key side.
  enum class Op { Eq, Lt, Le, Gt, Ge };
  struct IndexTerm {
    std::string keyText;
    Op op;
    Value constant;
  };
  std::vector<IndexTerm> IndexTerms() const;

 private:
  struct Impl;
  explicit Expression(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Canonical text of a key expression for comparing an index's key with a query term:
// upper case outside quotes, blanks outside quotes removed.
std::string NormalizeKeyText(std::string_view text);

}  // namespace xb
