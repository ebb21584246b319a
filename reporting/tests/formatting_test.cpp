#include "reporting/formatting.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <QRegularExpression>
#include <cmath>
#include <random>
#include <ctime>

#include "fixtures.h"
#include "reporting/text_template.h"
#include "reporting/error.h"
#include "testsupport/process.h"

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
      // Exact halves round up, carrying through nines and into the grouping.
      {"#,##0.00", 52.625, "52.63"},
      {"#,##0.00", -31.125, "-31.13"},
      {"0", 0.5, "1"},
      {"0", 2.5, "3"},
      {"#,##0", 999.5, "1,000"},
      {"0.0", 99.75, "99.8"},
      {"#.##", 0.125, ".13"},
      {"0", 9.5, "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FormatFloat(c.pattern, c.x), QString(c.expected));
  }
}

// Numbers formatted by common patterns read as Qt's own fixed-point conversion gives them (its
// rounding: exact binary value, a half going up), over random amounts, cents and exact eighths.
TEST(Formatting, NumberPatternsAgreeWithQtConversion) {
  const QLocale en(QLocale::English, QLocale::UnitedStates);  // "," groups, "." the point
  const struct { const char* pattern; int decimals; bool grouped; } patterns[] = {
      {"#,##0.00", 2, true}, {"0.000", 3, false}, {"0", 0, false}, {"#,##0", 0, true}, {"0.0", 1, false}};
  std::mt19937_64 rng(20170101);
  std::uniform_real_distribution<double> wide(-2e7, 2e7);
  std::uniform_int_distribution<int64_t> cents(-100000000, 100000000), eighths(-80000, 80000);
  for (const auto& p : patterns) {
    SCOPED_TRACE(p.pattern);
    const NumberFormat format{QString(p.pattern)};
    for (int i = 0; i < 30000; ++i) {
      const double x = i % 3 == 0 ? wide(rng) : i % 3 == 1 ? cents(rng) / 100.0 : eighths(rng) / 8.0;
      QString expected = p.grouped ? en.toString(x, 'f', p.decimals) : QString::number(x, 'f', p.decimals);
      if (expected.startsWith('-') && expected.count(QRegularExpression("[1-9]")) == 0) expected.remove(0, 1);
      ASSERT_EQ(format.Format(x), expected) << QString::number(x, 'g', 17).toStdString();
      ASSERT_EQ(FormatFloat(p.pattern, x), expected);
    }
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

// Every field of a date pattern at two times that differ in every field: an afternoon with
// one-digit day, month, minute and second, and a first minute after midnight with two-digit
// ones. Each pattern is formatted twice among the others, so a parsed pattern reused from an
// earlier call must give what the first call gave.
TEST(Formatting, DatePatternsEveryField) {
  const double monday = DateTimeToSerial(QDateTime(QDate(2015, 1, 5), QTime(14, 7, 9, 45)));
  const double saturday = DateTimeToSerial(QDateTime(QDate(2009, 11, 28), QTime(0, 3, 5, 7)));
  const struct {
    const char* pattern;
    const char* monday;
    const char* saturday;
  } cases[] = {
      {"yyyy yy y", "2015 15 15", "2009 09 09"},
      {"m mm mmm mmmm mmmmm", "1 01 Jan January January", "11 11 Nov November November"},
      {"d dd ddd dddd", "5 05 Mon Monday", "28 28 Sat Saturday"},
      {"h hh n nn s ss z zzz", "14 14 7 07 9 09 045 045", "0 00 3 03 5 05 007 007"},
      {"hh:mm", "14:07", "00:03"},
      {"h m", "14 7", "0 3"},        // a space keeps "m" the hour's minutes
      {"hh-mm", "14-01", "00-11"},   // any other separator makes it the month again
      {"hh:mm:ss mm", "14:07:09 01", "00:03:05 11"},
      {"h:nn am/pm", "2:07 pm", "12:03 am"},
      {"h:nn AM/PM", "2:07 PM", "12:03 AM"},
      {"hh ampm", "02 PM", "12 AM"},
      {"hh:nn 'a/p'", "02:07 a/p", "12:03 a/p"},  // the 12-hour clock is asked for even in quotes
      {"dd/mm/yyyy 'at' hh\"h\"", "05/01/2015 at 14h", "28/11/2009 at 00h"},
      {"YYYY-MM-DD HH:NN", "2015-01-05 14:07", "2009-11-28 00:03"},
      {"'unclosed", "unclosed", "unclosed"},
      {"q", "q", "q"},
  };
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      SCOPED_TRACE(c.pattern);
      EXPECT_EQ(FormatDateTime(c.pattern, monday), QString(c.monday));
      EXPECT_EQ(FormatDateTime(c.pattern, saturday), QString(c.saturday));
      EXPECT_EQ(DateTimeFormat(c.pattern).Format(saturday), QString(c.saturday));
    }
  // An empty pattern gives the value's own text, the time shown when there is one.
  EXPECT_EQ(FormatDateTime("", saturday), Value::DateTime(saturday).toText());
  EXPECT_EQ(FormatDateTime("", saturday), QString("28/11/2009 00:03:05"));
  EXPECT_EQ(FormatDateTime("", std::floor(monday)), Value::DateTime(std::floor(monday)).toText());
}

// A serial is wall-clock time: its text must not depend on the machine's time zone, even at a
// time the zone skips (a clock put forward) or repeats. Each case runs under its zone (TZ set
// in this process); Python's naive datetime, which knows no zone, gives the expected texts.
TEST(Formatting, DatesReadTheSameInEveryTimeZone) {
  const struct {
    const char* zone;
    QDate date;
    int h, m, s, ms;
  } cases[] = {
      {"Europe/London", {2017, 3, 26}, 0, 59, 59, 0},
      {"Europe/London", {2017, 3, 26}, 1, 30, 0, 0},   // skipped: clocks go from 01:00 to 02:00
      {"Europe/London", {2017, 3, 26}, 2, 0, 0, 0},
      {"Europe/London", {2017, 10, 29}, 1, 30, 0, 0},  // happens twice
      {"Asia/Kathmandu", {1985, 12, 31}, 23, 50, 0, 0},
      {"Asia/Kathmandu", {1986, 1, 1}, 0, 10, 0, 0},   // skipped: +05:30 became +05:45
      {"Asia/Kathmandu", {2017, 6, 15}, 23, 59, 59, 999},
      {"Australia/Lord_Howe", {2017, 10, 1}, 2, 15, 0, 0},  // skipped: a half-hour change
      {"Australia/Lord_Howe", {2017, 4, 2}, 1, 45, 0, 0},   // happens twice
      {"America/St_Johns", {2017, 3, 12}, 2, 30, 0, 0},     // skipped, at -03:30
  };
  const QDate epoch(1899, 12, 30);
  std::vector<double> serials;
  QStringList args;
  for (const auto& c : cases) {
    const double ms = ((c.h * 60 + c.m) * 60 + c.s) * 1000.0 + c.ms;
    serials.push_back(static_cast<double>(epoch.daysTo(c.date)) + ms / 86400000.0);
    args << QString::number(serials.back(), 'g', 17);
  }
  const testsupport::ProcessResult peer = testsupport::RunPythonCode(QString(R"(
import sys, datetime
for a in sys.argv[1:]:
    t = datetime.datetime(1899, 12, 30) + datetime.timedelta(milliseconds=round(float(a) * 86400000))
    print(t.strftime('%d/%m/%Y|%d/%m/%Y %H:%M:%S|%H:%M|%A %d %B %Y ') + t.strftime('%I:%M %p').lower())
)"), args);
  ASSERT_TRUE(testsupport::Succeeded(peer));
  const QStringList want = peer.qout().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(want.size(), static_cast<qsizetype>(std::size(cases)));
  const QByteArray oldZone = qgetenv("TZ");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].zone);
    qputenv("TZ", cases[i].zone);
    tzset();
    const double serial = serials[i];
    const QString got = QStringList{Value::Date(std::floor(serial)).toText(), Value::DateTime(serial).toText(),
                                    FormatDateTime("hh:nn", serial),
                                    FormatDateTime("dddd dd mmmm yyyy hh:nn am/pm", serial)}.join('|');
    EXPECT_EQ(got, want[static_cast<qsizetype>(i)]) << args[static_cast<qsizetype>(i)].toStdString();
  }
  if (oldZone.isNull()) qunsetenv("TZ");
  else qputenv("TZ", oldZone);
  tzset();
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
