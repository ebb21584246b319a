#pragma once
// Typed builder of query expressions for the project's own code: values go in as integers,
// dates or strings, never as spliced text.
//   Term::Field("SESSION_NO") >= Term::Int(first) && Term::Field("SESSION_NO") <= Term::Int(last)
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/date.h"

namespace xb {

class Term {
 public:
  // A field name; throws XBaseError unless it is a plain identifier of at most 10 characters.
  static Term Field(std::string_view name);
  static Term Int(int64_t value);
  static Term Number(double value);  // written without locale, shortest round-trip form
  // A quoted string literal. Throws XBaseError when the text holds both kinds of quote,
  // a control character or a byte sequence that is not UTF-8.
  static Term Text(std::string_view utf8);
  static Term DateValue(Date d);  // STOD("YYYYMMDD"): no locale, no CTOD setting
  static Term Bool(bool value);   // .T. / .F.
  // A call of a known function (CTOD, DTOS, STOD, UPPER, TRIM, ...); throws for other names.
  static Term Call(std::string_view function, std::vector<Term> args);

  Term operator==(const Term& rhs) const;  // "a = b"
  Term operator!=(const Term& rhs) const;  // "a <> b"
  Term operator<(const Term& rhs) const;
  Term operator<=(const Term& rhs) const;
  Term operator>(const Term& rhs) const;
  Term operator>=(const Term& rhs) const;
  Term operator&&(const Term& rhs) const;  // "(a) AND (b)"
  Term operator||(const Term& rhs) const;
  Term operator!() const;                  // "NOT (a)"

  // "(F = v1 OR F = v2 ...)"; REQUIRES: values not empty (throws XBaseError otherwise).
  static Term AnyOf(const Term& field, const std::vector<int64_t>& values);

  const std::string& text() const { return text_; }

 private:
  explicit Term(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace xb
