/*
 * Writes the "Date:" criterion text as ISO dates and reads it back, including older saved short
 * forms. ParseCriteriaDates normalises the text, splits it at the period separator and passes each
 * part to ReadPart. ReadPart returns a Reading that holds a day-first and a month-first date.
 * ParseCriteriaDates then tries each order on every part together and accepts the text only when
 * exactly one distinct order gives real dates in the right sequence.
 */
#include "reports/filters/criteria_dates.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <vector>

#include "reports/core/report_errors.h"

namespace orv::reports {

namespace {

constexpr int kMaxYear = 9999;  // four digits, as the form has them

// Both dates of a period are checked: a negative year or one above 9999 would not print as exactly
// four digits, so the ISO pattern could not read it back.
bool Writable(const QDate& d) { return d.isValid() && d.year() >= 1 && d.year() <= kMaxYear; }

QString IsoText(const QDate& d) { return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day()); }

// Used only in error messages, so it must cope with invalid dates and any year; the year is not
// padded, so year 12345 shows as "12345-01-01".
QString Describe(const QDate& d) { return d.isValid() ? QString::asprintf("%d-%02d-%02d", d.year(), d.month(), d.day()) : QStringLiteral("an invalid date"); }

// One date of a text as each order of day and month reads it; both are the same when the
// form leaves no doubt. An invalid date: that order gives no real day.
struct Reading {
  QDate dayFirst;
  QDate monthFirst;
};

struct PartResult {
  std::optional<Reading> reading;
  QString why;  // when there is no reading
};

// Digits of any script become ASCII digits and invisible direction marks go: a right-to-left
// locale writes its short dates with both.
QString Normalised(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    // The left-to-right and right-to-left marks belong to Other_Format; dropping them lets the
    // anchored patterns below start and end on digits.
    if (c.category() == QChar::Other_Format) continue;
    // An Arabic-Indic digit five, for example, becomes '5', so the patterns only ever see ASCII
    // digits.
    if (c.isDigit() && c.digitValue() >= 0) out += QChar(u'0' + c.digitValue());
    else out += c;
  }
  return out;
}

PartResult ReadPart(const QString& part) {
  // The strict form needs exactly four, two and two digits, so "2016-1-5" falls through to the
  // looser pattern below.
  static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
  // Three digit runs are joined by one separator that must repeat (the \2 back-reference); each
  // may be followed by one space, and a final dot is allowed, as in "1.11.2016.".
  static const QRegularExpression numbers(QStringLiteral("^(\\d+)([/.\\-]) ?(\\d+)\\2 ?(\\d+)\\.?$"));
  const QString unknown = QStringLiteral("\"%1\" is no date (YYYY-MM-DD)").arg(part);
  if (const QRegularExpressionMatch m = iso.match(part); m.hasMatch()) {
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Refused here with the calendar message, e.g. "2016-02-30"; the older forms leave an
    // impossible day to ParseCriteriaDates instead.
    if (!d.isValid()) return {std::nullopt, QStringLiteral("%1 is no day of the calendar").arg(part)};
    return {Reading{d, d}, {}};
  }
  if (const QRegularExpressionMatch m = numbers.match(part); m.hasMatch()) {
    const QString a = m.captured(1), b = m.captured(3), c = m.captured(4);
    // A year-first date is taken as year, month, day without a check; ParseCriteriaDates drops it
    // if the day is invalid.
    if (a.size() == 4 && b.size() <= 2 && c.size() <= 2) {
      const QDate d(a.toInt(), b.toInt(), c.toInt());
      return {Reading{d, d}, {}};
    }
    // For "30/11/2016", day-first gives 2016-11-30 and month-first gives QDate(2016, 30, 11),
    // which is invalid, so only day-first survives later.
    if (a.size() <= 2 && b.size() <= 2 && c.size() == 4)
      return {Reading{QDate(c.toInt(), b.toInt(), a.toInt()), QDate(c.toInt(), a.toInt(), b.toInt())}, {}};
    if (a.size() <= 2 && b.size() <= 2 && c.size() <= 2)
      return {std::nullopt, QStringLiteral("\"%1\" has a two-digit year, whose century cannot be told").arg(part)};
    // Digit runs of other lengths, such as a three-digit first number, fit no form.
    return {std::nullopt, unknown};
  }
  // "1 Nov 2016": what the C locale's short form gave.
  const QDate named = QLocale::c().toDate(part, QStringLiteral("d MMM yyyy"));
  if (named.isValid()) return {Reading{named, named}, {}};
  return {std::nullopt, unknown};
}

}  // namespace

QString CriteriaDateText(QDate from, std::optional<QDate> to) {
  for (const QDate& d : {from, to.value_or(from)}) {
    if (!Writable(d))
      throw CriteriaError(QStringLiteral("Cannot write %1 as a criterion date: only days of the years 1 to 9999 can be written")
                              .arg(Describe(d)));
  }
  if (!to) return IsoText(from);
  if (*to < from)
    throw CriteriaError(QStringLiteral("Cannot write the period %1 to %2 as criterion dates: it ends before it starts")
                            .arg(IsoText(from), IsoText(*to)));
  return IsoText(from) + QLatin1String(kCriteriaDateSeparator) + IsoText(*to);
}

CriteriaDates ParseCriteriaDates(const QString& criterion, const QString& text) {
  // The lambda builds the error but does not throw it, so each caller writes throw; every message
  // quotes the text as given, before normalising.
  const auto refuse = [&](const QString& why) {
    return CriteriaError(QStringLiteral("The criterion %1 holds \"%2\", which cannot be read: %3").arg(criterion, text, why));
  };
  const QString t = Normalised(text).trimmed();
  if (t.isEmpty()) throw refuse(QStringLiteral("it is empty; a date is written YYYY-MM-DD, a period YYYY-MM-DD - YYYY-MM-DD"));
  // The split is on the whole " - " separator, so the '-' inside an ISO date never splits it; a
  // single date gives one part.
  const QStringList parts = t.split(QLatin1String(kCriteriaDateSeparator));
  if (parts.size() > 2) throw refuse(QStringLiteral("it holds more than two dates"));

  std::vector<Reading> readings;
  for (const QString& part : parts) {
    // The first unreadable part stops reading and is reported with ReadPart's own reason.
    const PartResult r = ReadPart(part.trimmed());
    if (!r.reading) throw refuse(r.why);
    readings.push_back(*r.reading);
  }

  // Each order of day and month is tried on the whole text: one saved text has one order.
  std::vector<CriteriaDates> fits;
  bool reversed = false;
  // "12/01/2016 - 03/01/2016" runs backwards in both orders: January 12 to 3 day-first, and
  // December 1 to March 1 month-first, so it is refused as a reversed period.
  for (const bool dayFirst : {true, false}) {
    std::vector<QDate> dates;
    for (const Reading& r : readings) dates.push_back(dayFirst ? r.dayFirst : r.monthFirst);
    bool real = true;
    for (const QDate& d : dates) real = real && d.isValid();
    if (!real) continue;
    if (dates.size() == 2 && dates[1] < dates[0]) {
      reversed = true;
      continue;
    }
    const CriteriaDates found{dates[0], dates.size() == 2 ? std::optional<QDate>(dates[1]) : std::nullopt};
    // Identical readings, as from ISO text or "05/05/2016", count once; with only two orders,
    // comparing against the front is enough.
    if (fits.empty() || !(fits.front() == found)) fits.push_back(found);
  }
  if (fits.size() == 1) return fits.front();
  if (fits.size() > 1)
    throw refuse(QStringLiteral("it may be read day first or month first; save the filter again to write it as YYYY-MM-DD"));
  // A reversed reading takes precedence over the calendar message only when no order fits.
  if (reversed) throw refuse(QStringLiteral("the period ends before it starts"));
  throw refuse(QStringLiteral("it names a day the calendar lacks"));
}

}  // namespace orv::reports
