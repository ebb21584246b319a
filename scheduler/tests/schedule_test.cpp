#include "scheduler/schedule.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <limits>

namespace orv::scheduler {
namespace {

// Europe/Berlin: 2027-03-28 02:00 CET jumps to 03:00 CEST; 2027-10-31 03:00 CEST falls back to 02:00 CET.
const QTimeZone kBerlin("Europe/Berlin");

Trigger Make(TTriggerType type, const char* begin, const char* start, TriggerDetails d = {}) {
  Trigger t;
  t.type = type;
  t.beginDate = QDate::fromString(QLatin1String(begin), Qt::ISODate);
  t.startTime = QTime::fromString(QLatin1String(start), QStringLiteral("HH:mm"));
  t.details = d;
  return t;
}

TriggerDetails Daily(uint16_t n) { return TriggerDetails{.daysInterval = n}; }
TriggerDetails Weekly(uint16_t n, uint16_t days) { return TriggerDetails{.weeksInterval = n, .daysOfTheWeek = days}; }
TriggerDetails ByDate(uint32_t days, uint16_t months) { return TriggerDetails{.days = days, .months = months}; }
TriggerDetails ByWeekday(uint16_t weeks, uint16_t days, uint16_t months) {
  return TriggerDetails{.daysOfTheWeek = days, .months = months, .whichWeeks = weeks};
}
constexpr uint16_t kSun = 1, kMon = 2, kThu = 16, kFri = 32;
uint32_t Day(int d) { return 1u << (d - 1); }
uint16_t Month(int m) { return static_cast<uint16_t>(1u << (m - 1)); }

QDateTime Local(const char* text) {
  const QDateTime naive = QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm"));
  return QDateTime(naive.date(), naive.time(), kBerlin);
}

struct Case {
  const char* what;
  Trigger trigger;
  const char* after;     // local Berlin time
  const char* expected;  // UTC instant of the next run, "" = none
};

TEST(Schedule, NextRunOfEachTriggerKind) {
  ASSERT_TRUE(kBerlin.isValid()) << "the system's time zone data (tzdata) is missing";
  const Case cases[] = {
      {"once, ahead", Make(TTriggerType::ttOnce, "2026-12-20", "09:00"), "2026-12-14 10:00", "2026-12-20T08:00:00Z"},
      {"once, past", Make(TTriggerType::ttOnce, "2026-12-10", "09:00"), "2026-12-14 10:00", ""},
      {"daily, later today", Make(TTriggerType::ttDaily, "2026-12-14", "09:00", Daily(1)), "2026-12-14 08:59", "2026-12-14T08:00:00Z"},
      {"daily, at the run itself: the next day", Make(TTriggerType::ttDaily, "2026-12-14", "09:00", Daily(1)), "2026-12-14 09:00", "2026-12-15T08:00:00Z"},
      {"every third day from the begin date", Make(TTriggerType::ttDaily, "2026-12-14", "09:00", Daily(3)), "2026-12-15 10:00", "2026-12-17T08:00:00Z"},
      {"interval 0 counts as every day", Make(TTriggerType::ttDaily, "2026-12-14", "09:00", Daily(0)), "2026-12-15 10:00", "2026-12-16T08:00:00Z"},
      {"begin date ahead", Make(TTriggerType::ttDaily, "2027-01-10", "07:15", Daily(1)), "2026-12-14 10:00", "2027-01-10T06:15:00Z"},
      {"weekly Mon+Fri, same week", Make(TTriggerType::ttWeekly, "2026-12-14", "18:00", Weekly(1, kMon | kFri)), "2026-12-14 19:00", "2026-12-18T17:00:00Z"},
      {"every two weeks skips a week", Make(TTriggerType::ttWeekly, "2026-12-14", "18:00", Weekly(2, kMon | kFri)), "2026-12-18 19:00", "2026-12-28T17:00:00Z"},
      {"weekly Sunday starts the week", Make(TTriggerType::ttWeekly, "2026-12-14", "08:00", Weekly(2, kSun)), "2026-12-14 09:00", "2026-12-27T07:00:00Z"},
      {"day 31 skips short months", Make(TTriggerType::ttMonthlyDate, "2027-01-01", "06:00", ByDate(Day(31), kAllMonths)), "2027-01-31 07:00", "2027-03-31T04:00:00Z"},
      {"29 February waits for a leap year", Make(TTriggerType::ttMonthlyDate, "2026-12-01", "06:00", ByDate(Day(29), Month(2))), "2027-03-01 00:00", "2028-02-29T05:00:00Z"},
      {"days 1 and 15 of March only", Make(TTriggerType::ttMonthlyDate, "2026-12-01", "06:00", ByDate(Day(1) | Day(15), Month(3))), "2027-03-01 07:00", "2027-03-15T05:00:00Z"},
      {"first Monday", Make(TTriggerType::ttMonthlyDow, "2026-12-01", "08:00", ByWeekday(1, kMon, kAllMonths)), "2026-12-14 00:00", "2027-01-04T07:00:00Z"},
      {"last Friday", Make(TTriggerType::ttMonthlyDow, "2026-12-01", "08:00", ByWeekday(kLastWeek, kFri, kAllMonths)), "2026-12-01 00:00", "2026-12-25T07:00:00Z"},
      {"fourth Thursday of November", Make(TTriggerType::ttMonthlyDow, "2026-12-01", "12:00", ByWeekday(8, kThu, Month(11))), "2026-12-01 00:00", "2027-11-25T11:00:00Z"},
      {"first and last Monday", Make(TTriggerType::ttMonthlyDow, "2026-12-01", "08:00", ByWeekday(1 | kLastWeek, kMon, kAllMonths)), "2026-12-08 00:00", "2026-12-28T07:00:00Z"},
      {"a start in the spring gap runs after it", Make(TTriggerType::ttDaily, "2027-03-01", "02:30", Daily(1)), "2027-03-27 03:00", "2027-03-28T01:30:00Z"},
      {"the day after the gap is normal again", Make(TTriggerType::ttDaily, "2027-03-01", "02:30", Daily(1)), "2027-03-28 04:00", "2027-03-29T00:30:00Z"},
      {"a repeated autumn time runs at its first occurrence", Make(TTriggerType::ttDaily, "2027-10-01", "02:30", Daily(1)), "2027-10-30 03:00", "2027-10-31T00:30:00Z"},
      {"and not again at its second", Make(TTriggerType::ttDaily, "2027-10-01", "02:30", Daily(1)), "2027-10-31 02:31", "2027-11-01T01:30:00Z"},
      {"event trigger has no run time", Make(TTriggerType::ttAtLogon, "2026-12-01", "08:00"), "2026-12-14 00:00", ""},
      {"monthly without months never runs", Make(TTriggerType::ttMonthlyDate, "2026-12-01", "08:00", ByDate(Day(1), 0)), "2026-12-14 00:00", ""},
  };
  for (const Case& c : cases) {
    const std::optional<QDateTime> next = NextRun(c.trigger, Local(c.after), kBerlin);
    const QString got = next ? next->toUTC().toString(Qt::ISODate) : QString();
    EXPECT_EQ(got.toStdString(), c.expected) << c.what;
  }
}

TEST(Schedule, JobRunsAtItsEarliestTriggerAndNeverWhenDisabled) {
  ScheduledJob job;
  job.triggers = {Make(TTriggerType::ttDaily, "2026-12-14", "18:00", Daily(1)), Make(TTriggerType::ttDaily, "2026-12-14", "07:00", Daily(1))};
  const std::optional<QDateTime> next = NextRunTime(job, Local("2026-12-14 10:00"), kBerlin);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->toUTC().toString(Qt::ISODate), QStringLiteral("2026-12-14T17:00:00Z"));
  EXPECT_TRUE(DueBetween(job, Local("2026-12-14 17:59"), Local("2026-12-14 18:00"), kBerlin));
  EXPECT_FALSE(DueBetween(job, Local("2026-12-14 18:00"), Local("2026-12-14 18:01"), kBerlin));
  job.flags &= ~FlagBit(TTaskVistaFlag::Enabled);
  EXPECT_FALSE(NextRunTime(job, Local("2026-12-14 10:00"), kBerlin));
}

TEST(Schedule, TriggerSentences) {
  const QLocale c = QLocale::c();
  const struct {
    Trigger t;
    const char* text;
  } cases[] = {
      {Make(TTriggerType::ttDaily, "2026-12-14", "09:00", Daily(1)), "At 09:00 every day, starting 14 Dec 2026"},
      {Make(TTriggerType::ttDaily, "2026-12-14", "09:00", Daily(3)), "At 09:00 every 3 days, starting 14 Dec 2026"},
      {Make(TTriggerType::ttWeekly, "2026-12-14", "18:30", Weekly(2, kMon | kFri)), "At 18:30 every Mon, Fri of every 2 weeks, starting 14 Dec 2026"},
      {Make(TTriggerType::ttMonthlyDate, "2026-12-14", "06:00", ByDate(Day(1) | Day(15), kAllMonths)), "At 06:00 on day 1, 15 of every month, starting 14 Dec 2026"},
      {Make(TTriggerType::ttMonthlyDow, "2026-12-14", "06:00", ByWeekday(kLastWeek, kFri, Month(1) | Month(7))), "At 06:00 on the last Fri of Jan, Jul, starting 14 Dec 2026"},
      {Make(TTriggerType::ttOnLock, "2026-12-14", "06:00"), "On workstation lock"},
  };
  for (const auto& k : cases) EXPECT_EQ(TriggerString(k.t, c).toStdString(), k.text);
}

TEST(Schedule, DurationTexts) {
  const struct {
    const char* text;
    std::optional<int64_t> seconds;
  } cases[] = {{"PT1H", 3600}, {"P90D", 90 * 86400}, {"PT10M", 600}, {"P1DT2H", 93600}, {"PT72H", 259200}, {"PT5S", 5},
               {"", std::nullopt}, {"Immediately", std::nullopt}, {"P", std::nullopt}, {"PT", std::nullopt}, {"PT1", std::nullopt},
               {"P1H", std::nullopt}, {"PTxH", std::nullopt}, {"0", std::nullopt},
               // Far too long: the sum is exact while it fits and saturates instead of wrapping.
               {"P200000D", int64_t{200000} * 86400}, {"P99999999999999999999D", std::numeric_limits<int64_t>::max()},
               {"P106751991167301DT9999999999H", std::numeric_limits<int64_t>::max()}};
  for (const auto& c : cases) EXPECT_EQ(DurationSeconds(QLatin1String(c.text)), c.seconds) << c.text;
}

}  // namespace
}  // namespace orv::scheduler
