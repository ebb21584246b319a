#include "reporting/formatting.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "fixtures.h"
#include "reporting/text_template.h"
#include "reporting/error.h"

namespace orv::reporting::test {
namespace {

TEST(Formatting, NumberPatterns) {
  const struct { const char* pattern; double x; const char* expected; } cases[] = {
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"#,##0.00", 0, "0.00"},
      {"#,##0.00", -0.001, "0.00"},
      {"0.00", 2.345, "2.35"},
      {"0", 999.5, "1000"},
      {"#,##0", 1000000, "1,000,000"},
      {"0.##", 3.1, "3.1"},
      {"0.##", 3, "3"},
      {"000", 7, "007"},
      {"#.##", 0.5, ".5"},
      {"0.0 'SAR'", 12.34, "12.3 SAR"},
      {"#,##0.00;(#,##0.00)", -5, "(5.00)"},
      {"#,##0.00;(#,##0.00);'nil'", 0, "nil"},
      {"0%", 45, "45%"},
      {"", 2.5, "2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FormatFloat(c.pattern, c.x), QString(c.expected));
  }
}

TEST(Formatting, DatePatterns) {
  const double serial = DateTimeToSerial(QDateTime(QDate(2015, 1, 5), QTime(14, 7, 9)));
  const std::pair<const char*, const char*> cases[] = {
      {"dd/mm/yyyy", "05/01/2015"},
      {"d/m/yy", "5/1/15"},
      {"ddd, mmm d, yyyy", "Mon, Jan 5, 2015"},
      {"dddd d mmmm", "Monday 5 January"},
      {"hh:nn:ss", "14:07:09"},
      {"hh:mm", "14:07"},
      {"h:nn am/pm", "2:07 pm"},
      {"yyyy-mm-dd 'at' hh", "2015-01-05 at 14"},
  };
  for (const auto& [pattern, expected] : cases) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(FormatDateTime(pattern, serial), QString(expected));
  }
  EXPECT_EQ(SerialToDateTime(serial), QDateTime(QDate(2015, 1, 5), QTime(14, 7, 9)));
  EXPECT_EQ(DateTimeToSerial(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0);
}

TEST(Formatting, TextTemplatesSplitAtBrackets) {
  const auto parts = SplitTextTemplate("Total: [SUM(<Data.\"T\">, M1)] of [IIF(x, '[', ']')]!");
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0].literal, "Total: ");
  EXPECT_TRUE(parts[1].isExpression);
  EXPECT_EQ(parts[1].expression, "SUM(<Data.\"T\">, M1)");
  EXPECT_EQ(parts[3].expression, "IIF(x, '[', ']')");
  EXPECT_EQ(parts[4].literal, "!");
  EXPECT_THROW(SplitTextTemplate("Total [Data.X"), ReportError);
  EXPECT_TRUE(SplitTextTemplate("").empty());
}

}  // namespace
}  // namespace orv::reporting::test
