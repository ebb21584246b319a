// The dates of the "Date:" criteria: written under one locale and read under another, in the
// one fixed form and in the short date forms older installations saved; malformed texts are
// refused with a message naming the criterion and the text.
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "reports/filters/criteria_dates.h"
#include "reports/core/report_errors.h"

namespace orv::reports {
namespace {

// Makes `name` the program's locale for Qt (QLocale::setDefault) and in the environment for
// the length of a scope, then puts the previous ones back.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : saved_(QLocale()) {
    if (const char* all = std::getenv("LC_ALL")) savedAll_ = all;
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    ::setenv("LC_ALL", name, 1);
  }
  ~LocaleScope() {
    QLocale::setDefault(saved_);
    if (savedAll_) ::setenv("LC_ALL", savedAll_->c_str(), 1);
    else ::unsetenv("LC_ALL");
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  QLocale saved_;
  std::optional<std::string> savedAll_;
};

const char* const kLocales[] = {"C", "en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "ar_EG", "fa_IR", "hu_HU"};

std::string ErrorOf(const QString& criterion, const QString& text) {
  try {
    ParseCriteriaDates(criterion, text);
  } catch (const CriteriaError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(CriteriaDates, TheFixedFormIsTheSameUnderEveryLocale) {
  struct Case {
    QDate from;
    std::optional<QDate> to;
    const char* text;
  };
  const std::vector<Case> cases = {
      {QDate(2016, 11, 1), QDate(2016, 11, 30), "2016-11-01 - 2016-11-30"},
      {QDate(2016, 12, 31), QDate(2017, 1, 2), "2016-12-31 - 2017-01-02"},
      {QDate(2024, 2, 29), QDate(2024, 2, 29), "2024-02-29 - 2024-02-29"},
      {QDate(2016, 11, 15), std::nullopt, "2016-11-15"},
      {QDate(1, 1, 1), QDate(9999, 12, 31), "0001-01-01 - 9999-12-31"},
  };
  for (const char* writer : kLocales) {
    for (const char* reader : kLocales) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(writer) + " -> " + reader + ": " + c.text);
        QString written;
        {
          const LocaleScope scope(writer);
          written = CriteriaDateText(c.from, c.to);
        }
        EXPECT_EQ(written, QString::fromLatin1(c.text));
        const LocaleScope scope(reader);
        EXPECT_EQ(ParseCriteriaDates(QStringLiteral("Date:"), written), (CriteriaDates{c.from, c.to}));
      }
    }
  }
}

// What the older programs saved: the writer's short date format with a four-digit year.
QString OldShortDate(const QLocale& locale, const QDate& d) {
  static const QRegularExpression years(QStringLiteral("y+"));
  return locale.toString(d, locale.dateFormat(QLocale::ShortFormat).replace(years, QStringLiteral("yyyy")));
}

// Whether the writer's short format puts a number of day or month before the year, spelled out.
bool DayOrMonthFirst(const QLocale& locale) {
  const QString format = locale.dateFormat(QLocale::ShortFormat);
  if (format.contains(QLatin1String("MMM"))) return false;
  for (const QChar c : format) {
    if (c == u'd' || c == u'M') return true;
    if (c == u'y') return false;
  }
  return false;
}

TEST(CriteriaDates, OlderShortDatesAreReadWhereTheyTellDayFromMonth) {
  struct Case {
    QDate from;
    QDate to;
    bool readable;  // false: day-first and month-first both give a period
  };
  const std::vector<Case> cases = {
      {QDate(2016, 11, 1), QDate(2016, 11, 30), true},   // 30 is no month
      {QDate(2016, 3, 13), QDate(2016, 4, 2), true},     // 13 is no month
      {QDate(2016, 5, 5), QDate(2016, 5, 5), true},      // both orders give the same days
      {QDate(2016, 3, 2), QDate(2016, 4, 1), true},      // the other order would end before it starts
      {QDate(2016, 1, 2), QDate(2016, 3, 4), false},
  };
  for (const char* writer : kLocales) {
    const QLocale locale{QString::fromLatin1(writer)};
    for (const char* reader : kLocales) {
      for (const Case& c : cases) {
        const QString text = OldShortDate(locale, c.from) + QLatin1String(kCriteriaDateSeparator) + OldShortDate(locale, c.to);
        SCOPED_TRACE(std::string(writer) + " -> " + reader + ": " + text.toStdString());
        const LocaleScope scope(reader);
        // Year-first and named-month forms never leave the order open.
        if (c.readable || !DayOrMonthFirst(locale)) {
          EXPECT_EQ(ParseCriteriaDates(QStringLiteral("Date:"), text), (CriteriaDates{c.from, c.to}));
        } else {
          EXPECT_NE(ErrorOf(QStringLiteral("Date:"), text).find("may be read day first or month first"), std::string::npos)
              << ErrorOf(QStringLiteral("Date:"), text);
        }
      }
    }
  }
}

TEST(CriteriaDates, SingleOlderDates) {
  struct Case {
    const char* text;
    QDate date;
  };
  for (const Case& c : {Case{"15/11/2016", QDate(2016, 11, 15)}, Case{"11/15/2016", QDate(2016, 11, 15)},
                        Case{"15.11.2016.", QDate(2016, 11, 15)}, Case{"2016/11/5", QDate(2016, 11, 5)},
                        Case{"2016.11.05", QDate(2016, 11, 5)}, Case{"7-7-2016", QDate(2016, 7, 7)},
                        Case{"1 Nov 2016", QDate(2016, 11, 1)}, Case{" 2016-11-01 ", QDate(2016, 11, 1)}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseCriteriaDates(QStringLiteral("Date:"), QString::fromLatin1(c.text)), (CriteriaDates{c.date, std::nullopt}));
  }
}

TEST(CriteriaDates, MalformedTextsAreRefusedNamingCriterionAndText) {
  struct Case {
    const char* text;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"", "it is empty"},
      {"   ", "it is empty"},
      {"last month", "is no date (YYYY-MM-DD)"},
      {"2016-11-01 -", "is no date (YYYY-MM-DD)"},
      {"2016-11-01 - ", "is no date (YYYY-MM-DD)"},
      {"2016-11-01 -- 2016-11-02", "is no date (YYYY-MM-DD)"},
      {"2016-11-01 - 2016-11-02 - 2016-11-03", "more than two dates"},
      {"2016-02-30", "2016-02-30 is no day of the calendar"},
      {"2016-13-01 - 2016-12-01", "2016-13-01 is no day of the calendar"},
      {"31/02/2016", "names a day the calendar lacks"},
      {"2016/02/30", "names a day the calendar lacks"},
      {"01/11/16", "\"01/11/16\" has a two-digit year"},
      {"1.11.16 - 30.11.16", "has a two-digit year"},
      {"01/02/2016", "may be read day first or month first"},
      {"2016-12-01 - 2016-11-01", "the period ends before it starts"},
      {"2016-11-01 12:00", "is no date"},
      {"01/11", "is no date"},
      {"01/11-2016", "is no date"},
      {"20161101", "is no date"},
      {"12016-01-01", "is no date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string message = ErrorOf(QStringLiteral("Date2:"), QString::fromLatin1(c.text));
    EXPECT_EQ(message.rfind("The criterion Date2: holds \"" + std::string(c.text) + "\", which cannot be read: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.why), std::string::npos) << message;
  }
}

TEST(CriteriaDates, TheWriterRefusesWhatTheFormCannotHold) {
  for (const auto& [from, to] : std::vector<std::pair<QDate, std::optional<QDate>>>{
           {QDate(), std::nullopt},
           {QDate(2016, 11, 1), QDate()},
           {QDate(10000, 1, 1), std::nullopt},
           {QDate(-5, 1, 1), QDate(2016, 1, 1)},
           {QDate(2016, 11, 2), QDate(2016, 11, 1)}}) {
    SCOPED_TRACE(from.toString(Qt::ISODate).toStdString());
    EXPECT_THROW(CriteriaDateText(from, to), CriteriaError);
  }
}

}  // namespace
}  // namespace orv::reports
