// Query expressions evaluated on hand-made records: results, type errors, index terms, and the
// field-against-constant shortcuts checked against the general evaluation.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "xbase/codec.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/record.h"

// Counts heap allocations, so a test can show that filtering a record allocates nothing.
std::atomic<long> g_allocations{0};

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using xb::CtodFormat;
using xb::Expression;
using xb::FieldDef;
using xb::FieldType;
using xb::Value;
using xb::ValueType;

std::vector<FieldDef> Fields() {
  return {
      {"NAME", FieldType::Character, 10, 0, 1}, {"SESSION_NO", FieldType::Numeric, 6, 0, 11},
      {"TOTAL", FieldType::Numeric, 10, 2, 17}, {"DATE", FieldType::Date, 8, 0, 27},
      {"PAID", FieldType::Logical, 1, 0, 35},   {"NOTE", FieldType::Character, 5, 0, 36},
      {"MEMO", FieldType::Memo, 10, 0, 41},
  };
}

// Field texts in the order of Fields(); the result is the raw record, flag byte first.
std::vector<uint8_t> Record(std::string flag, std::string name, std::string session, std::string total,
                            std::string date, std::string paid, std::string note) {
  std::string bytes = flag + name + session + total + date + paid + note + "         1";
  EXPECT_EQ(bytes.size(), 51u) << "fixture record has the wrong length";
  return {bytes.begin(), bytes.end()};
}

const std::vector<std::vector<uint8_t>>& Records() {
  static const std::vector<std::vector<uint8_t>> records = {
      Record(" ", "Smith     ", "   120", "    123.45", "20170315", "T", "AB   "),
      // Deleted, every field blank.
      Record("*", "          ", "      ", "          ", "        ", " ", "     "),
      // A malformed number in SESSION_NO.
      Record(" ", "smith jr  ", "  12x5", "    -10.50", "20161231", "F", "ab c "),
  };
  return records;
}

const xb::Codec& Cp1252() {
  static const xb::Codec codec("WINDOWS-1252");
  return codec;
}

std::string Render(const Value& v) {
  switch (v.type) {
    case ValueType::Number: {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, v.number);
      return std::string(buf, r.ptr);
    }
    case ValueType::String: return "'" + v.text + "'";
    case ValueType::Date: return v.date ? "D" + v.date->ToDtos() : "D-";
    case ValueType::Logical: return v.logical ? ".T." : ".F.";
  }
  return "?";
}

struct Case {
  std::string expr;
  int record;
  // The result as Render writes it, or "!" followed by a fragment of the error reason.
  std::string want;
  CtodFormat ctod = CtodFormat::DMY;
};

TEST(Expression, EvaluatesAndRejects) {
  const Case cases[] = {
      // Precedence and associativity.
      {"1+2*3", 0, "7"},
      {"(1+2)*3", 0, "9"},
      {"10-4-3", 0, "3"},
      {"2*-3", 0, "-6"},
      {"- -2 * +3", 0, "6"},
      {"7/2", 0, "3.5"},
      {"1/0", 0, "0"},
      {".5 + 1", 0, "1.5"},
      {"NOT .T. AND .F.", 0, ".F."},
      {".T. OR .F. AND .F.", 0, ".T."},
      {"NOT SESSION_NO = 120", 0, ".F."},
      {"!PAID", 0, ".F."},
      {".NOT. PAID .OR. .f.", 0, ".F."},
      {"paid .and. session_no > 100", 0, ".T."},
      {"Session_No # 120", 0, ".F."},
      {"SESSION_NO != 121", 0, ".T."},
      {"SESSION_NO <> 120", 0, ".F."},
      {"SESSION_NO == 120", 0, ".T."},
      {"NOT NOT PAID", 0, ".T."},
      // Numeric fields; blank and malformed values are 0.
      {"SESSION_NO", 0, "120"},
      {"SESSION_NO", 1, "0"},
      {"SESSION_NO", 2, "0"},
      {"TOTAL * 2", 0, "246.9"},
      {"TOTAL * 2", 2, "-21"},
      {"TOTAL = 123.45", 0, ".T."},
      {"TOTAL > 123.449 AND TOTAL < 123.451", 0, ".T."},
      {"TOTAL < 0", 2, ".T."},
      {"SESSION_NO = 0", 1, ".T."},
      {"SESSION_NO >= 100 AND SESSION_NO <= 200", 0, ".T."},
      {"SESSION_NO >= 100 AND SESSION_NO <= 200", 2, ".F."},
      {"SESSION_NO < 120.5 AND SESSION_NO > 119.5", 0, ".T."},
      {"SESSION_NO = 120.5", 0, ".F."},
      {"SESSION_NO <> 120.5", 0, ".T."},
      {"NOT (SESSION_NO = 4 OR SESSION_NO = 120)", 0, ".F."},
      {"NOT (SESSION_NO = 4 OR SESSION_NO = 120)", 1, ".T."},
      {"INT(-7.8) + ABS(-2)", 0, "-5"},
      {"ROUND(2.5, 0) + ROUND(1250, -2)", 0, "1303"},
      // Strings: exact, trailing blanks ignored, bytes compared with blank padding.
      {"NAME = 'Smith'", 0, ".T."},
      {"NAME == \"Smith\"", 0, ".T."},
      {"'Smith' = NAME", 0, ".T."},
      {"NAME = 'Smith     '", 0, ".T."},
      {"NAME = 'Smit'", 0, ".F."},
      {"NAME = 'Smith jr'", 0, ".F."},
      {"NAME = 'Smith     x'", 0, ".F."},
      {"NAME > 'Smit'", 0, ".T."},
      {"NAME < 'Smithy'", 0, ".T."},
      {"NAME >= 'Smith' AND NAME <= 'Smith'", 0, ".T."},
      {"NAME = ''", 1, ".T."},
      {"NAME + NOTE", 0, "'Smith     AB   '"},
      {"NOTE = 'ab c'", 2, ".T."},
      {"'mit' $ NAME", 0, ".T."},
      {"'xyz' $ NAME", 0, ".F."},
      {"'' $ NAME", 0, ".F."},
      {"UPPER(NAME) = 'SMITH JR'", 2, ".T."},
      {"lower(Name)", 0, "'smith     '"},
      {"TRIM(NAME) + '!'", 0, "'Smith!'"},
      {"RTRIM(' a ') + LTRIM(' b ') + ALLTRIM(' c ') + '|'", 0, "' ab c|'"},
      {"SUBSTR(NAME, 2, 3)", 0, "'mit'"},
      {"SUBSTR('hello', -3)", 0, "'llo'"},
      {"SUBSTR('hello', 9)", 0, "''"},
      {"SUBSTR('hello', 0, 2)", 0, "'he'"},
      {"SUBSTR('hello', 2, -1)", 0, "''"},
      {"LEFT('hello', 2) + RIGHT('hello', 2) + RIGHT('hi', 99)", 0, "'helohi'"},
      {"LEN(NAME)", 0, "10"},
      {"LEN(TRIM(NAME))", 0, "5"},
      {"LEN('café')", 0, "4"},
      {"[it's \"quoted\"]", 0, "'it's \"quoted\"'"},
      {"STR(SESSION_NO)", 0, "'   120'"},
      {"STR(12.5, 6, 2)", 0, "' 12.50'"},
      {"STR(2.5)", 0, "'         3'"},
      {"STR(123456, 3)", 0, "'***'"},
      {"STR(-0.4, 4)", 0, "'   0'"},
      {"STR(TOTAL, 8, 1)", 0, "'   123.5'"},
      {"VAL('  12.5xyz') + VAL('abc') + VAL('-3')", 0, "9.5"},
      {"IIF(PAID, 'yes', 'no')", 0, "'yes'"},
      {"iif(PAID, 'yes', 'no')", 1, "'no'"},
      {"IIF(PAID, 1, 2) + 1", 0, "2"},
      {"EMPTY(NAME) AND EMPTY(SESSION_NO) AND EMPTY(DATE) AND EMPTY(PAID)", 1, ".T."},
      {"EMPTY(NAME) OR EMPTY(SESSION_NO) OR EMPTY(DATE) OR EMPTY(PAID)", 0, ".F."},
      // Dates; a blank D field is the empty date, which sorts first.
      {"DTOS(DATE)", 0, "'20170315'"},
      {"DTOS(DATE)", 1, "'        '"},
      {"DATE = CTOD('15/03/2017')", 0, ".T."},
      {"DATE = CTOD('15.03.17')", 0, ".T."},
      {"DATE = CTOD('03/15/2017')", 0, ".T.", CtodFormat::MDY},
      {"CTOD('03/15/2017')", 0, "D-"},
      {"CTOD('31/02/2017')", 0, "D-"},
      {"CTOD('2017-03-15')", 0, "D20170315", CtodFormat::YMD},
      {"DATE > CTOD('')", 0, ".T."},
      {"DATE > CTOD('')", 1, ".F."},
      {"DATE = CTOD('')", 1, ".T."},
      {"DATE < STOD('20170101')", 1, ".T."},
      {"DATE < STOD('20170101')", 2, ".T."},
      {"DATE < STOD('20170101')", 0, ".F."},
      {"DATE", 1, "D-"},
      {"DATE + 17", 0, "D20170401"},
      {"30 + DATE", 0, "D20170414"},
      {"DATE - 15", 0, "D20170228"},
      {"DATE - STOD('20170101')", 0, "73"},
      {"DATE - DATE", 1, "0"},
      {"DATE + 1", 1, "D-"},
      {"DATE + 1 > DATE", 0, ".T."},
      {"DTOS(STOD('20240229') + 1)", 0, "'20240301'"},
      {"STOD('2017031')", 0, "D-"},
      {"CTOD('01/01/0001') - 1", 0, "D-"},
      {"YEAR(DATE) * 10000 + MONTH(DATE) * 100 + DAY(DATE)", 0, "20170315"},
      {"YEAR(DATE) + MONTH(DATE) + DAY(DATE)", 1, "0"},
      // Logical fields and the deletion flag.
      {"PAID = .T. AND PAID = .y. AND PAID <> .N.", 0, ".T."},
      {"PAID", 1, ".F."},
      {"PAID", 2, ".F."},
      {"DELETED()", 1, ".T."},
      {"deleted()", 0, ".F."},
      // Errors.
      {"", 0, "!empty"},
      {"   ", 0, "!empty"},
      {"(SESSION_NO = 1", 0, "!expected ')'"},
      {"SESSION_NO = 1)", 0, "!')' without"},
      {"FOO = 1", 0, "!unknown field 'FOO'"},
      {"NAME = 1", 0, "!cannot compare Character with Numeric"},
      {"DATE = '20170315'", 0, "!cannot compare Date with Character"},
      {"SESSION_NO >= ", 0, "!unexpected end"},
      {"SESSION_NO = 1 2", 0, "!unexpected '2'"},
      {"SESSION_NO = 1 junk", 0, "!unexpected 'junk'"},
      {"SESSION_NO = 1 @", 0, "!unexpected character '@'"},
      {"NAME = 'ab", 0, "!unterminated"},
      {"NAME = 'Ωmega'", 0, "!code page"},
      {"1 < 2 < 3", 0, "!chained"},
      {"NOSUCH(1)", 0, "!unknown function"},
      {"UPPER(1)", 0, "!must be Character"},
      {"SUBSTR('a')", 0, "!takes 2 to 3"},
      {"DELETED(1)", 0, "!takes 0"},
      {"STR(1, SESSION_NO)", 0, "!must be a constant"},
      {"STR(1, 0)", 0, "!between 1 and 255"},
      {"MEMO = 'x'", 0, "!memo field"},
      {"PAID < .T.", 0, "!logical values"},
      {"SESSION_NO AND .T.", 0, "!must be Logical"},
      {"NOT 5", 0, "!must be Logical"},
      {"-'a'", 0, "!must be Numeric"},
      {"'a' * 2", 0, "!cannot multiply"},
      {"DATE + DATE", 0, "!cannot add"},
      {"'a' - 'b'", 0, "!cannot subtract"},
      {"IIF(PAID, 1, 'a')", 0, "!one type"},
      {".X.", 0, "!dotted"},
      {"1,2", 0, "!unexpected ','"},
      {"()", 0, "!unexpected ')'"},
      {"SESSION_NO = \x01", 0, "!0x01"},
      {std::string(300, '(') + "1" + std::string(300, ')'), 0, "!nested too deeply"},
      {"1 +", 0, "!unexpected end"},
      {std::string(400, '9'), 0, "!out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("expression: " + c.expr);
    xb::Options options;
    options.ctodFormat = c.ctod;
    const uint8_t* rec = Records()[static_cast<size_t>(c.record)].data();
    if (c.want[0] == '!') {
      try {
        Expression::Compile(c.expr, Fields(), Cp1252(), options);
        ADD_FAILURE() << "compiled, expected an error";
      } catch (const xb::ExpressionError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("Invalid Query Expression " + c.expr, 0), 0u) << what;
        EXPECT_NE(e.reason().find(c.want.substr(1)), std::string::npos) << e.reason();
        EXPECT_NE(e.reason().find("position"), std::string::npos) << e.reason();
      }
      continue;
    }
    const Expression e = Expression::Compile(c.expr, Fields(), Cp1252(), options);
    const Value v = e.Evaluate(rec);
    EXPECT_EQ(Render(v), c.want);
    EXPECT_EQ(e.type(), v.type);
    if (v.type == ValueType::Logical) {
      EXPECT_EQ(e.Matches(rec), v.logical);
    }
  }
}

// A comparison that a field's stored type makes impossible names the field: the table is at
// fault, not the query. A mismatch between constants stays a plain expression error.
TEST(Expression, ATypeMismatchOnAFieldNamesTheField) {
  const struct {
    std::string expr;
    const char* field;  // "" for a plain ExpressionError
  } cases[] = {
      {"NAME = 1", "NAME"},
      {"SESSION_NO >= 1 AND 5 < NAME", "NAME"},
      {"DATE = '20170315'", "DATE"},
      {"'a' = 1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    try {
      Expression::Compile(c.expr, Fields(), Cp1252());
      ADD_FAILURE() << "compiled";
    } catch (const xb::FieldTypeError& e) {
      EXPECT_EQ(e.field(), c.field);
      EXPECT_NE(e.TableFault().find(std::string("field ") + c.field + " does not have the type"), std::string::npos) << e.TableFault();
    } catch (const xb::ExpressionError& e) {
      EXPECT_STREQ(c.field, "") << e.what();
      EXPECT_NE(std::string(e.what()).find("cannot compare Character with Numeric"), std::string::npos) << e.what();
    }
  }
}

TEST(Expression, LongChainsAreRefusedNotOverflowed) {
  std::string sum = "SESSION_NO";
  for (int i = 0; i < 5000; ++i) sum += "+SESSION_NO";
  EXPECT_THROW(Expression::Compile(sum, Fields(), Cp1252()), xb::ExpressionError);
  std::string nots(100000, '!');
  EXPECT_THROW(Expression::Compile(nots + "PAID", Fields(), Cp1252()), xb::ExpressionError);
  // A long AND chain is flat, so it stays allowed.
  std::string chain = "PAID";
  for (int i = 0; i < 2000; ++i) chain += " AND SESSION_NO > " + std::to_string(i % 50);
  EXPECT_TRUE(Expression::Compile(chain, Fields(), Cp1252()).Matches(Records()[0].data()));
}

TEST(Expression, MatchesDoesNotAllocate) {
  const char* filters[] = {
      "SESSION_NO >= 100 AND SESSION_NO <= 200 AND NOT (SESSION_NO = 4 OR SESSION_NO = 5 OR TOTAL = 0)",
      "TOTAL * 2 + SESSION_NO / 3 > 10 .OR. NAME = 'Smith' .AND. NOTE <> 'x'",
      "DATE >= STOD('20170101') AND DATE < CTOD('01/04/2017') AND !DELETED() AND PAID",
      "'mit' $ NAME OR SUBSTR(TRIM(NAME), 2, 3) == 'mit' OR UPPER(NOTE) + DTOS(DATE) > 'AB'",
  };
  for (const char* f : filters) {
    const long compiling = g_allocations;
    const Expression e = Expression::Compile(f, Fields(), Cp1252());
    ASSERT_GT(g_allocations - compiling, 0) << "the allocation counter is not in use";
    const auto& records = Records();  // built on first use: not part of what is counted
    const long before = g_allocations;
    int matched = 0;
    for (const auto& rec : records) matched += e.Matches(rec.data());
    EXPECT_EQ(g_allocations - before, 0) << f;
    EXPECT_GT(matched, 0) << f;
  }
}

TEST(Expression, MatchesRefusesNonLogical) {
  const Expression e = Expression::Compile("SESSION_NO + 1", Fields(), Cp1252());
  EXPECT_EQ(e.type(), ValueType::Number);
  EXPECT_THROW(e.Matches(Records()[0].data()), xb::ExpressionError);
}

// The shortcuts for a field against a constant must agree with the general evaluation, which
// "FIELD + 0" / "FIELD + ''" forces; NOT around them is folded into the shortcut, so it is
// checked as well.
TEST(Expression, FieldShortcutsAgreeWithGeneralEvaluation) {
  struct Family {
    std::string field;
    std::string general;  // the same value, computed
    std::vector<std::string> stored;
    std::vector<std::string> constants;
  } families[] = {
      {"SESSION_NO", "(SESSION_NO + 0)",
       {"   120", "  -120", "      ", "000120", "  12x5", "   1.5", "+12   ", "-     ", "999999"},
       {"-120", "0", "119.5", "120", "120.5", "121", "100000000000000000000", "-100000000000000000000"}},
      {"TOTAL", "(TOTAL + 0)",
       {"    123.45", "   -123.45", "          ", "       123", "  12,50   ", "       .05", "      0.07",
        "        45", "      0.29"},
       {"123.45", "123.4", "-123.45", "0", "0.05", "123", "0.07", "45", "0.45", "0.29"}},
      {"NAME", "(NAME + '')",
       {"Smith     ", "          ", "Smit      ", "Smithy    ", "Smith\x01    ", "\xE9t\xE9       "},
       {"'Smith'", "''", "'Smith   '", "'Smith jr'", "'Smithy'", "'Smith         z'", "'Smith           '",
        "'été'"}},
      {"DATE", "(DATE + 0)",
       {"20170315", "        ", "20161231", "20170316"},
       {"STOD('20170315')", "CTOD('')", "STOD('20170101')", "STOD('20170316')"}},
  };
  const std::vector<FieldDef> fields = Fields();
  const char* ops[] = {"=", "==", "<>", "<", "<=", ">", ">="};
  int checked = 0;
  for (const Family& f : families) {
    const int index = xb::FindField(fields, f.field);
    ASSERT_GE(index, 0);
    const FieldDef& def = fields[static_cast<size_t>(index)];
    for (const std::string& stored : f.stored) {
      ASSERT_EQ(stored.size(), static_cast<size_t>(def.length));
      std::vector<uint8_t> rec = Records()[0];
      std::copy(stored.begin(), stored.end(), rec.begin() + def.offset);
      for (const std::string& k : f.constants) {
        for (const char* op : ops) {
          const std::string fast = f.field + " " + op + " " + k;
          const std::string general = f.general + " " + op + " " + k;
          const std::string reversed = k + " " + op + " " + f.field;
          const std::string reversedGeneral = k + " " + op + " " + f.general;
          SCOPED_TRACE("stored '" + stored + "': " + fast);
          const bool want = Expression::Compile(general, fields, Cp1252()).Matches(rec.data());
          if (def.type == FieldType::Numeric) {
            // The general evaluation shares the field reader, so numbers also get an oracle:
            // ParseNumeric (malformed or blank is 0) compared as doubles.
            double v = 0, kv = 0;
            if (xb::ParseNumeric(stored.data(), def.length, &v) != xb::NumParse::Ok) v = 0;
            std::from_chars(k.data(), k.data() + k.size(), kv);
            const std::string o = op;
            const bool oracle = o == "<>" ? v != kv : o == "<" ? v < kv : o == "<=" ? v <= kv : o == ">" ? v > kv
                                : o == ">=" ? v >= kv : v == kv;
            EXPECT_EQ(want, oracle);
          }
          EXPECT_EQ(Expression::Compile(fast, fields, Cp1252()).Matches(rec.data()), want);
          EXPECT_EQ(Expression::Compile("NOT " + fast, fields, Cp1252()).Matches(rec.data()), !want);
          EXPECT_EQ(Expression::Compile(reversed, fields, Cp1252()).Matches(rec.data()),
                    Expression::Compile(reversedGeneral, fields, Cp1252()).Matches(rec.data()));
          ++checked;
        }
      }
      // Tests of one field joined by AND / OR / NOT are merged into one test.
      // % is the field, 1 and 2 the constants.
      const char* shapes[] = {"% >= 1 AND % < 2", "% = 1 OR % >= 2", "NOT (% < 1 OR % > 2)",
                              "% >= 1 AND NOT % = 2", "NOT (% = 1 OR % = 2) AND % <> 1"};
      for (const std::string& a : f.constants)
        for (const std::string& b : f.constants)
          for (std::string shape : shapes) {
            std::string fast, general;
            for (char ch : shape) {
              fast += ch == '%' ? f.field : ch == '1' ? a : ch == '2' ? b : std::string(1, ch);
              general += ch == '%' ? f.general : ch == '1' ? a : ch == '2' ? b : std::string(1, ch);
            }
            SCOPED_TRACE("stored '" + stored + "': " + fast);
            EXPECT_EQ(Expression::Compile(fast, fields, Cp1252()).Matches(rec.data()),
                      Expression::Compile(general, fields, Cp1252()).Matches(rec.data()));
          }
    }
  }
  EXPECT_GT(checked, 500);
}

// N field text as branch systems write it and as they should not, in every width class the
// reader has a separate way for (one word, a head before the last 8 bytes, decimals, and
// shapes it leaves to the general reader). The field is the last bytes of an exact-size record,
// so a read past it shows under AddressSanitizer. Oracle: ParseNumeric, malformed or blank as 0.
TEST(Expression, NumericFieldTextOfEveryShapeReadsLikeParseNumeric) {
  struct Shape {
    int length, decimals;
    std::vector<std::string> texts;  // fixed cases; random ones are added below
  } shapes[] = {
      {1, 0, {"7", " ", "-", "x", "0"}},
      {2, 0, {" 4", "04", "-4", " -", "4 ", "  ", "-0", "+4", "\xFF" "4"}},
      {6, 0, {"  3000", "003000", "  -300", "-00300", "  30 0", "3000  ", "      ", "  30x0", "  30:0", "999999", "   1.5"}},
      {8, 0, {"12345678", "      12", "-1234567", "  -     ", "1234 678"}},
      {10, 2, {"    123.45", "   -123.45", "0000123.45", "       .05", "      0.00", "          ", "    123.4 ",
               "    12 .45", "    123,45", "   123.450", "      -.50", "       . 5", "       .  ", "1234567.89"}},
      {12, 0, {"123456789012", "           1", "000000000001", "   123456789", "-12345678901", "1234 6789012",
               "    1234 678", "            ", "  12345678  "}},
      {15, 3, {"12345678901.234", "          1.500", "-1234567890.123", "         -0.001", "  000000001.000",
               "   1234 678.000", "          1. 00", "               ", "           .123"}},
      {12, 9, {"12.123456789", " 1.000000000", "-1.100000000", "            "}},  // decimals past one word
      {3, 2, {".12", ".1 ", "   ", "-12"}},                                       // no digit before the point
  };
  std::mt19937 rng(5);
  const std::string alphabet = "      0123456789-.x:/?";
  const char* ops[] = {"=", "<>", "<", "<=", ">", ">="};
  int fast = 0;
  for (Shape& shape : shapes) {
    // Random text, mostly right-aligned digits with a point where the field has one.
    for (int i = 0; i < 300; ++i) {
      std::string t(static_cast<size_t>(shape.length), ' ');
      const int digits = static_cast<int>(rng() % static_cast<unsigned>(shape.length + 1));
      for (int k = shape.length - digits; k < shape.length; ++k) t[static_cast<size_t>(k)] = static_cast<char>('0' + rng() % 10);
      if (shape.decimals > 0) t[static_cast<size_t>(shape.length - shape.decimals - 1)] = '.';
      if (rng() % 3 == 0) t[rng() % t.size()] = alphabet[rng() % alphabet.size()];
      shape.texts.push_back(t);
    }
    const std::vector<FieldDef> fields = {{"NOTE", FieldType::Character, 2, 0, 1},
                                          {"AMOUNT", FieldType::Numeric, shape.length, shape.decimals, 3}};
    const size_t recordLength = 3 + static_cast<size_t>(shape.length);
    // Constants around the values the texts hold.
    std::vector<std::string> constants = {"0", "-1", "1", "0.5", "99999999", "-99999999", "1234567.89", "12345678901.234"};
    for (int i = 0; i < 6; ++i) constants.push_back(shape.texts[static_cast<size_t>(i) % shape.texts.size()]);
    std::vector<uint8_t> block;
    std::vector<double> values;
    for (const std::string& raw : shape.texts) {
      const std::string& text = raw;
      ASSERT_EQ(text.size(), static_cast<size_t>(shape.length)) << "fixture text '" << text << "'";
      const std::vector<uint8_t> rec = [&] {
        std::string bytes = " ab" + text;
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
      }();
      double v = 0;
      if (xb::ParseNumeric(text.data(), shape.length, &v) != xb::NumParse::Ok) v = 0;
      SCOPED_TRACE("N(" + std::to_string(shape.length) + "," + std::to_string(shape.decimals) + ") '" + text + "'");
      const Value got = Expression::Compile("AMOUNT + 0", fields, Cp1252()).Evaluate(rec.data());
      EXPECT_EQ(got.number, v);
      block.insert(block.end(), rec.begin(), rec.end());
      values.push_back(v);
    }
    for (std::string k : constants) {
      while (!k.empty() && k.front() == ' ') k.erase(0, 1);
      double kv = 0;
      if (k.empty() || std::from_chars(k.data(), k.data() + k.size(), kv).ec != std::errc() ||
          k.find_first_not_of("0123456789.-") != std::string::npos || k.find(' ') != std::string::npos)
        continue;
      if (k.front() == '-') k = "(" + k + ")";
      for (const char* op : ops) {
        const std::string text = std::string("AMOUNT ") + op + " " + k;
        SCOPED_TRACE("N(" + std::to_string(shape.length) + "," + std::to_string(shape.decimals) + "): " + text);
        const Expression e = Expression::Compile(text, fields, Cp1252());
        // 7 everywhere: MatchBlock must overwrite each of its bytes and nothing past them.
        std::array<uint8_t, 400> match;
        ASSERT_LT(values.size(), match.size());
        match.fill(7);
        e.MatchBlock(block.data(), values.size(), recordLength, match.data());
        EXPECT_EQ(match[values.size()], 7);
        for (size_t i = 0; i < values.size(); ++i) {
          const double v = values[i];
          const std::string o = op;
          const bool want = o == "<>" ? v != kv : o == "<" ? v < kv : o == "<=" ? v <= kv : o == ">" ? v > kv
                            : o == ">=" ? v >= kv : v == kv;
          std::vector<uint8_t> rec(block.begin() + static_cast<std::ptrdiff_t>(i * recordLength),
                                   block.begin() + static_cast<std::ptrdiff_t>((i + 1) * recordLength));
          EXPECT_EQ(e.Matches(rec.data()), want) << "'" << std::string(rec.begin() + 3, rec.end()) << "'";
          EXPECT_EQ(match[i], want ? 1 : 0) << "'" << std::string(rec.begin() + 3, rec.end()) << "'";
          ++fast;
        }
      }
    }
  }
  EXPECT_GT(fast, 10000);
}

// MatchBlock runs the top-level AND a test at a time; whatever the shape of the expression, its
// answer per record must be the one Matches gives.
TEST(Expression, MatchBlockAgreesWithMatches) {
  std::vector<uint8_t> block;
  for (const auto& rec : Records()) block.insert(block.end(), rec.begin(), rec.end());
  std::vector<uint8_t> extra = Records()[0];
  std::copy_n("  -120", 6, extra.begin() + 11);
  block.insert(block.end(), extra.begin(), extra.end());
  const size_t count = Records().size() + 1, stride = Records()[0].size();
  const char* expressions[] = {
      "SESSION_NO >= 100 AND TOTAL > 100",
      "SESSION_NO >= 100 AND TOTAL > 100 AND NAME = 'Smith'",
      "NAME = 'Smith' AND SESSION_NO <> 120",
      "SESSION_NO = 120 OR TOTAL < 0",
      "(SESSION_NO = 120 OR SESSION_NO = -120) AND NOT DELETED()",
      "SESSION_NO > 0 AND SESSION_NO < 1000 AND UPPER(NAME) = 'SMITH' + ' JR'",
      "TOTAL >= -10.5 AND SESSION_NO + 0 < 200",
      "PAID",
      "DELETED()",
      ".T.",
      "1 = 2",
      "TOTAL * 2 > 0",
  };
  for (const char* text : expressions) {
    SCOPED_TRACE(text);
    const Expression e = Expression::Compile(text, Fields(), Cp1252());
    std::array<uint8_t, 8> match;
    match.fill(9);  // MatchBlock must overwrite each of its bytes and nothing past them
    e.MatchBlock(block.data(), count, stride, match.data());
    EXPECT_EQ(match[count], 9);
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(match[i], e.Matches(block.data() + i * stride) ? 1 : 0) << "record " << i;
    e.MatchBlock(block.data(), 0, stride, nullptr);  // an empty block touches nothing
  }
  const Expression number = Expression::Compile("SESSION_NO + 1", Fields(), Cp1252());
  std::array<uint8_t, 8> match;
  EXPECT_THROW(number.MatchBlock(block.data(), count, stride, match.data()), xb::ExpressionError);
}

TEST(Expression, IndexTermsOfTheTopLevelAnd) {
  const Expression e = Expression::Compile(
      "SESSION_NO >= 100 AND 200 >= session_no AND DTOS(DATE) = '20170315' AND (NAME = 'x' OR PAID) AND "
      "NOT TOTAL = 1 AND TOTAL <> 2 AND upper( name ) == 'SM' + 'ITH' AND DATE > CTOD('01/01/2017') AND 1 = 1 "
      "AND SESSION_NO = TOTAL AND PAID = .T.",
      Fields(), Cp1252());
  const auto terms = e.IndexTerms();
  ASSERT_EQ(terms.size(), 6u);
  EXPECT_EQ(terms[0].keyText, "SESSION_NO");
  EXPECT_EQ(terms[0].op, Expression::Op::Ge);
  EXPECT_EQ(Render(terms[0].constant), "100");
  EXPECT_EQ(terms[1].keyText, "SESSION_NO");
  EXPECT_EQ(terms[1].op, Expression::Op::Le);
  EXPECT_EQ(Render(terms[1].constant), "200");
  EXPECT_EQ(terms[2].keyText, "DTOS(DATE)");
  EXPECT_EQ(terms[2].op, Expression::Op::Eq);
  EXPECT_EQ(Render(terms[2].constant), "'20170315'");
  EXPECT_EQ(terms[3].keyText, "UPPER(NAME)");
  EXPECT_EQ(terms[3].op, Expression::Op::Eq);
  EXPECT_EQ(Render(terms[3].constant), "'SMITH'");
  EXPECT_EQ(terms[4].keyText, "DATE");
  EXPECT_EQ(terms[4].op, Expression::Op::Gt);
  EXPECT_EQ(Render(terms[4].constant), "D20170101");
  EXPECT_EQ(terms[5].keyText, "PAID");
  EXPECT_EQ(Render(terms[5].constant), ".T.");

  // A lone comparison is a term; anything under OR or NOT is not.
  const auto lone = Expression::Compile("3 < SESSION_NO", Fields(), Cp1252()).IndexTerms();
  ASSERT_EQ(lone.size(), 1u);
  EXPECT_EQ(lone[0].op, Expression::Op::Gt);
  EXPECT_TRUE(Expression::Compile("SESSION_NO = 1 OR SESSION_NO = 2", Fields(), Cp1252()).IndexTerms().empty());
  EXPECT_TRUE(Expression::Compile("NOT SESSION_NO = 1", Fields(), Cp1252()).IndexTerms().empty());
}

TEST(Expression, NormalizeKeyText) {
  EXPECT_EQ(xb::NormalizeKeyText("dtos( date ) + str(x, 5) + 'a b' + \"c d\" + [e f]"),
            "DTOS(DATE)+STR(X,5)+'a b'+\"c d\"+[e f]");
  EXPECT_EQ(xb::NormalizeKeyText("  Session_No\t"), "SESSION_NO");
}

}  // namespace
