/*
 * Turns a job's triggers into run instants and readable text, and parses the duration texts of its
 * time properties. FiresOn decides whether a trigger fires on a local date, and LocalInstant turns
 * that date and the start time into an instant in the zone across offset changes. NextRun walks
 * forward day by day to the first firing after a moment, NextRunTime takes the earliest over an
 * enabled job's triggers, and DueBetween asks whether that run lies at or before a window's end.
 * TriggerString describes a trigger for display, and DurationSeconds reads the
 * P[nD][T[nH][nM][nS]] form. The functions keep no state between calls.
 */
#include "scheduler/schedule.h"

#include <QStringList>
#include <algorithm>
#include <limits>

namespace orv::scheduler {

namespace {

// Leap days can lie eight years apart (1896 to 1904), so a Feb-29 trigger needs a scan of more
// than eight years; 11 years of 366 days covers that.
constexpr int kSearchDays = 11 * 366;  // a day-31 or Feb-29 trigger fires within this span

// The Sunday that starts `d`'s week (weeks of a weekly trigger run from Sunday).
QDate WeekStart(const QDate& d) { return d.addDays(-(d.dayOfWeek() % 7)); }

// Bit 0 is January, so a March date tests bit 2.
bool MonthOn(uint16_t months, const QDate& d) { return months & (1u << (d.month() - 1)); }

const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekNames[] = {"first", "second", "third", "fourth", "last"};

// Joins the names of the set bits in bit order; bits 0b101 with kDayNames give "Sun, Tue".
QString Bits(uint32_t bits, int count, const char* const names[]) {
  QStringList out;
  for (int i = 0; i < count; ++i)
    if (bits & (1u << i)) out << QLatin1String(names[i]);
  return out.join(QStringLiteral(", "));
}

}  // namespace

// Treats every type declared up to ttMonthlyDow as a time trigger.
bool IsTimeTrigger(TTriggerType t) { return static_cast<int>(t) <= static_cast<int>(TTriggerType::ttMonthlyDow); }

// dayOfWeek runs from 1 (Monday) to 7 (Sunday); taking it modulo 7 puts Sunday at bit 0, matching
// kDayNames.
uint16_t DayBit(const QDate& date) { return static_cast<uint16_t>(1u << (date.dayOfWeek() % 7)); }

bool FiresOn(const Trigger& t, const QDate& day) {
  if (!IsTimeTrigger(t.type) || !t.beginDate.isValid() || day < t.beginDate) return false;
  const TriggerDetails& d = t.details;
  switch (t.type) {
    case TTriggerType::ttOnce:
      return day == t.beginDate;
    case TTriggerType::ttDaily:
      // An interval of 0 counts as 1; with interval 3 and a begin date on the 1st, the trigger
      // fires on the 1st, 4th and 7th.
      return t.beginDate.daysTo(day) % std::max<int>(1, d.daysInterval) == 0;
    case TTriggerType::ttWeekly: {
      if (!(d.daysOfTheWeek & DayBit(day))) return false;
      // Weeks are counted between their Sundays, so a begin date in midweek still makes its own
      // week number 0.
      const int64_t weeks = WeekStart(t.beginDate).daysTo(WeekStart(day)) / 7;
      return weeks % std::max<int>(1, d.weeksInterval) == 0;
    }
    case TTriggerType::ttMonthlyDate:
      // Day bit n-1 stands for day n; a day-31 bit never matches in a shorter month, so that month
      // has no run.
      return MonthOn(d.months, day) && (d.days & (1u << (day.day() - 1)));
    case TTriggerType::ttMonthlyDow: {
      if (!MonthOn(d.months, day) || !(d.daysOfTheWeek & DayBit(day))) return false;
      const int week = (day.day() - 1) / 7;  // 0..4; the fifth is reached only as "last"
      // The last seven days of the month are its last week; in a 30-day month day 24 qualifies (24
      // + 7 > 30).
      const bool last = day.day() + 7 > day.daysInMonth();
      return (week < 4 && (d.whichWeeks & (1u << week))) || (last && (d.whichWeeks & kLastWeek));
    }
    default:
      return false;
  }
}

QDateTime LocalInstant(const QDate& day, const QTime& time, const QTimeZone& zone) {
  // The wall time read as UTC; the zone's offsets a day either side give the candidates around any
  // change on that day.
  const QDateTime naive(day, time, Qt::UTC);
  const int before = zone.offsetFromUtc(naive.addSecs(-86400));
  const int after = zone.offsetFromUtc(naive.addSecs(86400));
  std::optional<QDateTime> first;
  for (int offset : {before, after}) {
    const QDateTime instant = naive.addSecs(-offset);
    // A candidate counts only when the zone gives back its offset at that instant; in a repeated
    // hour both do, and the earlier one is kept.
    if (zone.offsetFromUtc(instant) == offset && (!first || instant < *first)) first = instant;
  }
  // In a gap neither offset gives the time back: read it with the offset before the gap, which
  // lands as far after the gap as the time lay inside it.
  const QDateTime instant = first ? *first : naive.addSecs(-before);
  return instant.toTimeZone(zone);
}

std::optional<QDateTime> NextRun(const Trigger& t, const QDateTime& after, const QTimeZone& zone) {
  if (!IsTimeTrigger(t.type) || !t.beginDate.isValid()) return std::nullopt;
  // A trigger with no valid start time runs at midnight.
  const QTime start = t.startTime.isValid() ? t.startTime : QTime(0, 0);
  if (t.type == TTriggerType::ttOnce) {
    const QDateTime run = LocalInstant(t.beginDate, start, zone);
    return run > after ? std::optional<QDateTime>(run) : std::nullopt;
  }
  // A run late on the day before `after`'s local day can still lie after it across an offset change.
  QDate day = std::max(t.beginDate, after.toTimeZone(zone).date().addDays(-1));
  // Each day costs a FiresOn and possibly a LocalInstant call, so a trigger that never fires costs
  // kSearchDays iterations.
  for (int i = 0; i < kSearchDays; ++i, day = day.addDays(1)) {
    if (!FiresOn(t, day)) continue;
    const QDateTime run = LocalInstant(day, start, zone);
    if (run > after) return run;
  }
  return std::nullopt;
}

std::optional<QDateTime> NextRunTime(const ScheduledJob& job, const QDateTime& after, const QTimeZone& zone) {
  if (!job.enabled()) return std::nullopt;
  std::optional<QDateTime> next;
  for (const Trigger& t : job.triggers)
    if (const std::optional<QDateTime> run = NextRun(t, after, zone); run && (!next || *run < *next)) next = run;
  return next;
}

bool DueBetween(const ScheduledJob& job, const QDateTime& from, const QDateTime& to, const QTimeZone& zone) {
  const std::optional<QDateTime> next = NextRunTime(job, from, zone);
  // The window is open at `from` and closed at `to`, since NextRun returns only runs after `from`.
  return next && *next <= to;
}

QString TriggerString(const Trigger& t, const QLocale& locale) {
  const TriggerDetails& d = t.details;
  const QString at = QStringLiteral("At %1").arg((t.startTime.isValid() ? t.startTime : QTime(0, 0)).toString(QStringLiteral("HH:mm")));
  const QString starting = QStringLiteral(", starting %1").arg(locale.toString(t.beginDate, QLocale::ShortFormat));
  // All twelve month bits set read as "every month"; any other mask lists the month names.
  const QString months = (d.months & kAllMonths) == kAllMonths ? QStringLiteral("every month")
                                                                : Bits(d.months, 12, kMonthNames);
  switch (t.type) {
    case TTriggerType::ttOnce:
      return QStringLiteral("%1 on %2").arg(at, locale.toString(t.beginDate, QLocale::ShortFormat));
    case TTriggerType::ttDaily:
      // An interval of 0 or 1 reads as "every day".
      return (d.daysInterval <= 1 ? at + QStringLiteral(" every day") : QStringLiteral("%1 every %2 days").arg(at).arg(d.daysInterval)) + starting;
    case TTriggerType::ttWeekly:
      return QStringLiteral("%1 every %2 of %3").arg(at, Bits(d.daysOfTheWeek, 7, kDayNames),
                                                     d.weeksInterval <= 1 ? QStringLiteral("every week") : QStringLiteral("every %1 weeks").arg(d.weeksInterval)) +
             starting;
    case TTriggerType::ttMonthlyDate: {
      QStringList days;
      for (int i = 0; i < 31; ++i)
        if (d.days & (1u << i)) days << QString::number(i + 1);
      return QStringLiteral("%1 on day %2 of %3").arg(at, days.join(QStringLiteral(", ")), months) + starting;
    }
    case TTriggerType::ttMonthlyDow:
      return QStringLiteral("%1 on the %2 %3 of %4").arg(at, Bits(d.whichWeeks, 5, kWeekNames), Bits(d.daysOfTheWeek, 7, kDayNames), months) + starting;
    case TTriggerType::ttOnIdle:
      return QStringLiteral("When the computer is idle");
    case TTriggerType::ttAtStartup:
      return QStringLiteral("At system startup");
    case TTriggerType::ttAtLogon:
      return QStringLiteral("At log on");
    case TTriggerType::ttOnConnect:
      return QStringLiteral("On connection to user session");
    case TTriggerType::ttOnDisconnect:
      return QStringLiteral("On disconnect from user session");
    case TTriggerType::ttOnLock:
      return QStringLiteral("On workstation lock");
    case TTriggerType::ttOnUnlock:
      return QStringLiteral("On workstation unlock");
  }
  return QString();
}

std::optional<int64_t> DurationSeconds(const QString& text) {
  // P[nD][T[nH][nM][nS]]
  if (!text.startsWith(QLatin1Char('P')) || text.size() < 3) return std::nullopt;
  constexpr int64_t kLongest = std::numeric_limits<int64_t>::max();
  // Absurd texts saturate rather than wrap, so a caller's limit check sees them as too long.
  auto mulAdd = [](int64_t a, int64_t m, int64_t b) {
    int64_t r = 0;
    if (__builtin_mul_overflow(a, m, &r) || __builtin_add_overflow(r, b, &r)) return kLongest;
    return r;
  };
  int64_t total = 0, number = 0;
  bool inTime = false, any = false, digits = false;
  // Starts at 1 to skip the leading P.
  for (int i = 1; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      number = mulAdd(number, 10, c.unicode() - '0');
      digits = true;
      continue;
    }
    // T is taken once, only with no digits pending, so "P1T" and "PTT1S" are rejected.
    if (c == QLatin1Char('T') && !digits && !inTime) {
      inTime = true;
      continue;
    }
    // A unit letter needs digits before it; "PDT" is rejected.
    if (!digits) return std::nullopt;
    int64_t unit = 0;
    if (!inTime && c == QLatin1Char('D')) unit = 86400;
    else if (inTime && c == QLatin1Char('H')) unit = 3600;
    else if (inTime && c == QLatin1Char('M')) unit = 60;
    else if (inTime && c == QLatin1Char('S')) unit = 1;
    else return std::nullopt;
    total = mulAdd(number, unit, total);
    number = 0;
    digits = false;
    any = true;
  }
  // Digits with no unit after them, or no unit at all, are rejected; "PT90M" gives 5400 and
  // "P1DT2H" gives 93600.
  if (digits || !any) return std::nullopt;
  return total;
}

}  // namespace orv::scheduler
