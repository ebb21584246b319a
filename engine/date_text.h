#pragma once
// Dates in the "Date:" and "Date2:" criteria: "<first> - <last>" (or one date), each written in
// the system's short date format with a four-digit year. Reading accepts that format, three
// numbers in the day/month/year order of the CTOD setting (Tables/CtodFormat), and ISO
// "YYYY-MM-DD", so a saved filter written on another machine still reads.
#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

#include "xbase/date.h"

namespace orv::engine {

struct DateSpan {
  QDate from;
  QDate to;
};

class DateText {
 public:
  // `locale` gives the short date format; `order` the order of three bare numbers.
  DateText(const QLocale& locale, xb::CtodFormat order);

  // `d` in the short date format with a four-digit year.
  QString Format(const QDate& d) const;
  // "<from> - <to>".
  QString FormatSpan(const QDate& from, const QDate& to) const;
  // One date; nullopt for a text that is none of the accepted forms.
  std::optional<QDate> Parse(const QString& text) const;
  // "<from> - <to>", or one date standing for both ends; nullopt when either part is no date.
  std::optional<DateSpan> ParseSpan(const QString& text) const;

 private:
  QLocale locale_;
  QString format_;  // the short date format, its year widened to four digits
  xb::CtodFormat order_;
};

}  // namespace orv::engine
