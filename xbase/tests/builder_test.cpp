// The typed expression builder: the text it writes, what it refuses, and that every built
// expression compiles and selects what it says on hand-made records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "xbase/builder.h"
#include "xbase/codec.h"
#include "xbase/error.h"
#include "xbase/expr.h"

namespace {

using xb::Date;
using xb::Expression;
using xb::FieldDef;
using xb::FieldType;
using xb::Term;

std::vector<FieldDef> Fields() {
  return {
      {"NAME", FieldType::Character, 10, 0, 1}, {"SESSION_NO", FieldType::Numeric, 6, 0, 11},
      {"TOTAL", FieldType::Numeric, 10, 2, 17}, {"DATE", FieldType::Date, 8, 0, 27},
      {"PAID", FieldType::Logical, 1, 0, 35},
  };
}

std::vector<uint8_t> Record(std::string name, std::string session, std::string total, std::string date,
                            std::string paid) {
  std::string bytes = " " + name + session + total + date + paid;
  EXPECT_EQ(bytes.size(), 36u) << "fixture record has the wrong length";
  return {bytes.begin(), bytes.end()};
}

const xb::Codec& Cp1252() {
  static const xb::Codec codec("WINDOWS-1252");
  return codec;
}

TEST(Term, WritesExpressionText) {
  const Term f = Term::Field("session_no");
  const struct {
    Term term;
    const char* text;
  } cases[] = {
      {f == Term::Int(5), "SESSION_NO = 5"},
      {f != Term::Int(-5), "SESSION_NO <> -5"},
      {f < Term::Int(std::numeric_limits<int64_t>::min()), "SESSION_NO < -9223372036854775808"},
      {f <= Term::Int(0), "SESSION_NO <= 0"},
      {f > Term::Number(12.5), "SESSION_NO > 12.5"},
      {f >= Term::Number(0.1), "SESSION_NO >= 0.1"},
      {Term::Number(-0.0), "0"},
      {Term::Number(1e20), "100000000000000000000"},
      {Term::Number(1e-7), "0.0000001"},
      {Term::Number(-2.75), "-2.75"},
      {Term::Text("O'Brien"), "\"O'Brien\""},
      {Term::Text("say \"hi\""), "'say \"hi\"'"},
      {Term::Text("café"), "\"café\""},
      {Term::Text(""), "\"\""},
      {Term::DateValue(Date::FromYmd(2017, 3, 5)), "STOD(\"20170305\")"},
      {Term::Bool(true), ".T."},
      {Term::Bool(false), ".F."},
      {Term::Call("upper", {Term::Field("Name")}), "UPPER(NAME)"},
      {Term::Call("SUBSTR", {Term::Field("NAME"), Term::Int(2), Term::Int(3)}), "SUBSTR(NAME, 2, 3)"},
      {Term::Call("Deleted", {}), "DELETED()"},
      {(f > Term::Int(1)) && (f < Term::Int(9)), "(SESSION_NO > 1) AND (SESSION_NO < 9)"},
      {(f == Term::Int(1)) || Term::Field("PAID"), "(SESSION_NO = 1) OR (PAID)"},
      {!(f == Term::Int(1)), "NOT (SESSION_NO = 1)"},
      {(f == Term::Int(1)) == Term::Bool(true), "(SESSION_NO = 1) = .T."},
      {Term::AnyOf(Term::Field("PAY_TYPE"), {4, 5}), "(PAY_TYPE = 4 OR PAY_TYPE = 5)"},
      {Term::AnyOf(Term::Field("PAY_TYPE"), {7}), "(PAY_TYPE = 7)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.term.text(), c.text);
}

TEST(Term, RefusesWhatCannotBeWrittenSafely) {
  EXPECT_THROW(Term::Field(""), xb::XBaseError);
  EXPECT_THROW(Term::Field("1ABC"), xb::XBaseError);
  EXPECT_THROW(Term::Field("A B"), xb::XBaseError);
  EXPECT_THROW(Term::Field("A;B"), xb::XBaseError);
  EXPECT_THROW(Term::Field("NAME)OR(1"), xb::XBaseError);
  EXPECT_THROW(Term::Field("ELEVEN_CHAR"), xb::XBaseError);
  EXPECT_THROW(Term::Field("or"), xb::XBaseError);
  EXPECT_NO_THROW(Term::Field("_TEN_CHARS"));

  EXPECT_THROW(Term::Text("it's \"both\""), xb::XBaseError);
  EXPECT_THROW(Term::Text("line\nbreak"), xb::XBaseError);
  EXPECT_THROW(Term::Text(std::string("nul\0", 4)), xb::XBaseError);
  EXPECT_THROW(Term::Text("del\x7F"), xb::XBaseError);
  EXPECT_THROW(Term::Text("cut \xC3"), xb::XBaseError);          // truncated sequence
  EXPECT_THROW(Term::Text("\xC0\xA7"), xb::XBaseError);           // overlong quote
  EXPECT_THROW(Term::Text("\xED\xA0\x80"), xb::XBaseError);       // surrogate
  EXPECT_THROW(Term::Text("\xF4\x90\x80\x80"), xb::XBaseError);   // past U+10FFFF

  EXPECT_THROW(Term::Number(std::nan("")), xb::XBaseError);
  EXPECT_THROW(Term::Number(std::numeric_limits<double>::infinity()), xb::XBaseError);
  EXPECT_THROW(Term::Call("SYSTEM", {}), xb::XBaseError);
  EXPECT_THROW(Term::Call("UPPER", {}), xb::XBaseError);
  EXPECT_THROW(Term::Call("UPPER(NAME) OR .T. OR UPPER", {Term::Field("NAME")}), xb::XBaseError);
  EXPECT_THROW(Term::AnyOf(Term::Field("PAY_TYPE"), {}), xb::XBaseError);
}

TEST(Term, BuiltExpressionsSelectWhatTheySay) {
  const std::vector<std::vector<uint8_t>> records = {
      Record("Smith     ", "   120", "    123.45", "20170315", "T"),
      Record("O'Brien   ", "     4", "    -10.50", "        ", "F"),
      Record("x' OR .T.)", "   300", "      0.00", "20161231", " "),
  };
  const Term session = Term::Field("SESSION_NO");
  const struct {
    Term term;
    std::vector<bool> want;  // per record
  } cases[] = {
      {session >= Term::Int(100) && session <= Term::Int(200), {true, false, false}},
      {Term::Field("NAME") == Term::Text("Smith"), {true, false, false}},
      {Term::Field("NAME") == Term::Text("O'Brien"), {false, true, false}},
      {Term::Call("UPPER", {Term::Field("NAME")}) == Term::Text("SMITH"), {true, false, false}},
      {Term::Field("DATE") == Term::DateValue(Date::FromYmd(2017, 3, 15)), {true, false, false}},
      {Term::Field("DATE") < Term::DateValue(Date::FromYmd(2017, 1, 1)), {false, true, true}},
      {Term::Field("PAID") == Term::Bool(true), {true, false, false}},
      {!Term::AnyOf(session, {4, 120}), {false, false, true}},
      {Term::Field("TOTAL") == Term::Number(123.45), {true, false, false}},
      {Term::Field("TOTAL") < Term::Number(-10.25), {false, true, false}},
      {(session == Term::Int(4)) == Term::Bool(false), {true, false, true}},
      {(session > Term::Int(100) || Term::Field("PAID")) && !(Term::Field("TOTAL") == Term::Int(0)),
       {true, false, false}},
      // Text that tries to close the literal and add a condition stays a literal.
      {Term::Field("NAME") == Term::Text("x' OR .T.)"), {false, false, true}},
      {Term::Field("NAME") == Term::Text("x' OR .T. OR 'x"), {false, false, false}},
      {Term::Field("NAME") == Term::Text("x\" OR .T. OR \"x"), {false, false, false}},
      {Term::Field("NAME") == Term::Text("x] OR .T. OR [x"), {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term.text());
    const Expression e = Expression::Compile(c.term.text(), Fields(), Cp1252());
    ASSERT_EQ(e.type(), xb::ValueType::Logical);
    for (size_t r = 0; r < records.size(); ++r) EXPECT_EQ(e.Matches(records[r].data()), c.want[r]) << "record " << r;
  }
}

// Every function the builder accepts is one the expression compiler knows.
TEST(Term, KnownFunctionsCompile) {
  const struct {
    const char* name;
    std::vector<Term> args;
  } calls[] = {
      {"CTOD", {Term::Text("01/02/2017")}}, {"DTOS", {Term::Field("DATE")}},
      {"STOD", {Term::Text("20170102")}},   {"EMPTY", {Term::Field("NAME")}},
      {"UPPER", {Term::Field("NAME")}},     {"LOWER", {Term::Field("NAME")}},
      {"TRIM", {Term::Field("NAME")}},      {"RTRIM", {Term::Field("NAME")}},
      {"LTRIM", {Term::Field("NAME")}},     {"ALLTRIM", {Term::Field("NAME")}},
      {"STR", {Term::Field("TOTAL"), Term::Int(8), Term::Int(1)}},
      {"VAL", {Term::Field("NAME")}},       {"SUBSTR", {Term::Field("NAME"), Term::Int(2)}},
      {"LEFT", {Term::Field("NAME"), Term::Int(2)}},
      {"RIGHT", {Term::Field("NAME"), Term::Int(2)}},
      {"LEN", {Term::Field("NAME")}},       {"YEAR", {Term::Field("DATE")}},
      {"MONTH", {Term::Field("DATE")}},     {"DAY", {Term::Field("DATE")}},
      {"IIF", {Term::Field("PAID"), Term::Int(1), Term::Int(2)}},
      {"IF", {Term::Field("PAID"), Term::Int(1), Term::Int(2)}},
      {"DELETED", {}},                      {"INT", {Term::Field("TOTAL")}},
      {"ABS", {Term::Field("TOTAL")}},      {"ROUND", {Term::Field("TOTAL"), Term::Int(1)}},
  };
  for (const auto& c : calls) {
    const Term t = Term::Call(c.name, c.args);
    SCOPED_TRACE(t.text());
    EXPECT_NO_THROW(Expression::Compile(t.text(), Fields(), Cp1252()));
  }
}

}  // namespace
