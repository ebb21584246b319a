/*
 * Tests the report expression language by parsing text, binding its names through a fake
 * environment and evaluating it to text. Env serves as both the Binder and the EvalContext, so
 * each test parses an Expression, calls Bind with Env to turn dataset, field, variable and band
 * names into indices, and then calls Evaluate with the same Env. The cases cover operators and
 * built-in functions, the band given to aggregates, the wording of parse errors, the nesting
 * limit, unknown names, faults at evaluation time, and what an expression reports reading.
 */
#include "reporting/expression.h"

#include <gtest/gtest.h>

#include <QDate>

#include "fixtures.h"
#include "reporting/error.h"

namespace orv::reporting::test {
namespace {

// One dataset "Data" (Total = 12.5, Name = "  Cairo ", Count = 4, Day = 2024-03-05) and the
// variables D1 (text) and Rate (0.1).
class Env : public Binder, public EvalContext {
 public:
  // Dataset and field names match without regard to case, and a field's index is its position in
  // kFields, so "Count" binds to 2, which KnowsWhatItReads checks. An unknown dataset or field
  // throws ReportError, which the Bind tests expect.
  void ResolveField(const QString& ds, const QString& field, int* d, int* f) override {
    static const QStringList kFields = {"Total", "Name", "Count", "Day", "Empty"};
    if (ds.compare("Data", Qt::CaseInsensitive) != 0) throw ReportError(QString("unknown dataset %1").arg(ds));
    *d = 0;
    *f = -1;
    for (int i = 0; i < kFields.size(); ++i)
      if (kFields[i].compare(field, Qt::CaseInsensitive) == 0) *f = i;
    if (*f < 0) throw ReportError(QString("unknown field %1.%2").arg(ds, field));
  }
  // Returns -1 for any other name; UnknownNamesAndRunTimeFaultsThrow expects Bind to throw for
  // such a name.
  int ResolveVariable(const QString& name) override {
    if (name.compare("D1", Qt::CaseInsensitive) == 0) return 0;
    if (name.compare("Rate", Qt::CaseInsensitive) == 0) return 1;
    return -1;
  }
  bool IsBand(const QString& name) override { return name == "MasterData1"; }
  // Records the band argument so AggregatesNameTheirBand can see what reached the binder,
  // including an empty string when none is given.
  int AddAggregate(AggregateKind, const Expression*, int, const QString& band) override {
    lastBand = band;
    return 0;
  }
  // Index 4 ("Empty") falls to the default and returns an empty Value, which IsNull(Data.Empty)
  // reports as True.
  Value Field(int, int f) override {
    switch (f) {
      case 0: return Value::Number(12.5);
      case 1: return Value::Text("  Cairo ");
      case 2: return Value::Number(4);
      case 3: return Value::FromVariant(QDate(2024, 3, 5));
      default: return {};
    }
  }
  Value Variable(int i) override { return i == 0 ? Value::Text("Mon, Jan 5, 2015") : Value::Number(0.1); }
  // Page reads 3 and every other system variable reads 7, so "Page + TotalPages" gives 10.
  Value System(SystemVar v) override { return Value::Number(v == SystemVar::Page ? 3 : 7); }
  // Every aggregate reads 99, so the SUM case yields 99 whatever the data.
  Value Aggregate(int) override { return Value::Number(99); }
  QString lastBand;
};

// Uses a fresh Env for each call and returns the result as text, so each case runs parse, bind and
// evaluate on its own.
QString Eval(const QString& text) {
  Env env;
  Expression e = Expression::Parse(text);
  e.Bind(env);
  return e.Evaluate(env).toText();
}

TEST(Expression, EvaluatesTheLanguage) {
  // Worked example: "-2 + 10 div 3 + 10 mod 4" is -2 + 3 + 2 = 3. In the IIF with 1 / 0, the
  // expected "big" means the branch not taken must not raise the division fault.
  const std::pair<const char*, const char*> cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"-2 + 10 div 3 + 10 mod 4", "3"},
      {"7 / 2", "3.5"},
      {"<Data.\"Total\"> * 2", "25"},
      {"Data.Total + Data.\"Count\"", "16.5"},
      {"<data.total> - 0.5", "12"},
      {"'a' + 'b' + 1", "ab1"},
      {"'it''s'", "it's"},
      {"Trim(<Data.\"Name\">)", "Cairo"},
      {"UpperCase(Copy(Trim(Data.Name), 1, 3))", "CAI"},
      {"Length(Data.Name)", "8"},
      {"Pos('ir', Data.Name)", "5"},
      {"IIF(Data.Total > 10, 'big', 1 / 0)", "big"},
      {"IIF(Data.Total > 100 or Data.Count = 4, 'yes', 'no')", "yes"},
      {"not (Data.Total >= 12.5) and true", "False"},
      {"Data.Total <> 12.5", "False"},
      {"'abc' < 'abd'", "True"},
      {"'10' = 10", "True"},
      {"FormatFloat('#,##0.00', 1234567.891)", "1,234,567.89"},
      {"FormatDateTime('dd/mm/yyyy', Data.Day)", "05/03/2024"},
      {"FormatDateTime('ddd, mmm d, yyyy', Data.Day + 1)", "Wed, Mar 6, 2024"},
      {"D1", "Mon, Jan 5, 2015"},
      {"<Rate> * 100", "10"},
      {"Page + TotalPages", "10"},
      {"IntToStr(Round(2.567, 2) * 100)", "257"},
      {"StrToFloat('1.5') + Frac(3.25)", "1.75"},
      {"IsNull(Data.Empty)", "True"},
      {"SUM(<Data.\"Total\">, MasterData1)", "99"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    // Catching ReportError turns a throwing case into a single failure, and the loop goes on to
    // the remaining cases.
    try {
      EXPECT_EQ(Eval(text), QString(expected));
    } catch (const ReportError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(Expression, AggregatesNameTheirBand) {
  Env env;
  Expression e = Expression::Parse("COUNT(MasterData1)");
  e.Bind(env);
  EXPECT_EQ(env.lastBand, "MasterData1");
  Expression s = Expression::Parse("SUM(Data.Total)");
  s.Bind(env);
  // With no band argument, the binder receives an empty band name.
  EXPECT_EQ(env.lastBand, "");
  Expression bad = Expression::Parse("SUM(Data.Total, NoSuchBand)");
  EXPECT_THROW(bad.Bind(env), ReportError);
}

TEST(Expression, MalformedTextIsAClearError) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 +", "unexpected end"},
      {"(1 + 2", "missing \")\""},
      {"'open", "unterminated text"},
      {"Foo(1)", "unknown function Foo"},
      {"Copy('a')", "Copy takes 2 to 3 arguments"},
      {"1 2", "unexpected \"2\""},
      {"", "empty expression"},
      {"Data.", "field name expected"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    try {
      Expression::Parse(text);
      ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
      const QString what = e.what();
      EXPECT_TRUE(what.contains(reason)) << what.toStdString();
      // Each message must quote the whole input text, and the empty case expects "\"\"".
      EXPECT_TRUE(what.contains(QString("\"%1\"").arg(text))) << what.toStdString();
    }
  }
}

TEST(Expression, DeepNestingIsAnErrorNotACrash) {
  // 100000 opening brackets, minus signs or nots must be rejected with ReportError rather than
  // exhausting the stack.
  for (const QString& text : {QString("(").repeated(100000) + "1", QString("- ").repeated(100000) + "1",
                              QString("not ").repeated(100000) + "true"}) {
    try {
      Expression::Parse(text);
      ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
      EXPECT_TRUE(QString(e.what()).contains("nested too deeply"));
    }
  }
  // 50 levels of brackets stay within the limit and still evaluate.
  EXPECT_EQ(Eval(QString("(").repeated(50) + "1" + QString(")").repeated(50)), "1");
}

TEST(Expression, UnknownNamesAndRunTimeFaultsThrow) {
  Env env;
  Expression f = Expression::Parse("<Data.\"Missing\">");
  EXPECT_THROW(f.Bind(env), ReportError);
  Expression v = Expression::Parse("NoSuchVariable + 1");
  EXPECT_THROW(v.Bind(env), ReportError);
  // Count is 4, so the divisor is 0 and the fault appears only at Evaluate, not at Bind.
  Expression z = Expression::Parse("Data.Total / (Data.Count - 4)");
  z.Bind(env);
  EXPECT_THROW(z.Evaluate(env), ReportError);
  Expression t = Expression::Parse("Data.Name * 2");
  t.Bind(env);
  EXPECT_THROW(t.Evaluate(env), ReportError);
}

TEST(Expression, KnowsWhatItReads) {
  Env env;
  // Page# and TotalPages must both be recorded as system variables the expression reads.
  Expression e = Expression::Parse("'Page ' + IntToStr(Page#) + ' of ' + IntToStr(TotalPages)");
  e.Bind(env);
  EXPECT_TRUE(e.Uses(SystemVar::Page));
  EXPECT_TRUE(e.Uses(SystemVar::TotalPages));
  EXPECT_EQ(e.Evaluate(env).toText(), "Page 3 of 7");
  // The surrounding spaces and angle brackets still leave a lone field reference, reported as
  // field index 2.
  Expression single = Expression::Parse(" <Data.\"Count\"> ");
  single.Bind(env);
  int ds = -1, field = -1;
  EXPECT_TRUE(single.IsSingleField(&ds, &field));
  EXPECT_EQ(field, 2);
}

}  // namespace
}  // namespace orv::reporting::test
