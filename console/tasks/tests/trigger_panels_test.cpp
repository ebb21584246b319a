/*
 * Checks the mapping between a stored scheduler Trigger and the TriggerPanels values the wizard
 * edits. ShowTrigger followed by StoreTrigger must give every kind of trigger back unchanged.
 * Edits must land in the right Trigger fields while a stored begin date stays. PanelsComplete
 * decides when the page may go on.
 */
#include "console/tasks/trigger_panels.h"

#include <gtest/gtest.h>

namespace orv::console {
namespace {

using scheduler::Trigger;
using scheduler::TTriggerType;

// The start time is fixed at 6:15, so cases differ only in type, begin date and details.
Trigger Stored(TTriggerType type, QDate begin, scheduler::TriggerDetails d = {}) {
  Trigger t;
  t.type = type;
  t.beginDate = begin;
  t.startTime = QTime(6, 15);
  t.details = d;
  return t;
}

TEST(TriggerPanels, StoringWhatIsShownChangesNothing) {
  const QDate begin(2025, 3, 3), today(2026, 12, 14);
  const Trigger cases[] = {
      Stored(TTriggerType::ttOnce, begin),
      Stored(TTriggerType::ttDaily, begin, {.daysInterval = 1}),
      Stored(TTriggerType::ttDaily, begin, {.daysInterval = 9}),
      Stored(TTriggerType::ttWeekly, begin, {.weeksInterval = 3, .daysOfTheWeek = 2 | 64}),
      Stored(TTriggerType::ttMonthlyDate, begin, {.days = (1u << 0) | (1u << 30), .months = 0xFFF}),
      // Several weeks of the month at once: one bit each, in the wizard as in the properties.
      Stored(TTriggerType::ttMonthlyDow, begin, {.daysOfTheWeek = 1 | 32, .months = 1 | 2048, .whichWeeks = 1 | 4 | 16}),
      Stored(TTriggerType::ttOnLock, begin),
  };
  // Each case already has a begin date, so today is never used here.
  for (const Trigger& t : cases) EXPECT_EQ(StoreTrigger(ShowTrigger(t), t, today), t) << static_cast<int>(t.type);
}

TEST(TriggerPanels, EditsGoIntoTheTriggerAndTheStoredBeginDateStays) {
  const QDate begin(2025, 3, 3), today(2026, 12, 14);
  const Trigger weekly = Stored(TTriggerType::ttWeekly, begin, {.weeksInterval = 1, .daysOfTheWeek = 2});
  TriggerPanels p = ShowTrigger(weekly);
  p.weekDays = 2 | 32;
  p.startTime = QTime(18, 0);
  // Weekly panels have no date field, so the begin date stays 2025-03-03, not today.
  Trigger t = StoreTrigger(p, weekly, today);
  EXPECT_EQ(t.beginDate, begin);
  EXPECT_EQ(t.details.daysOfTheWeek, 2 | 32);
  EXPECT_EQ(t.startTime, QTime(18, 0));

  // Monthly by date switched to "The": the type follows, the day bits go.
  const Trigger monthly = Stored(TTriggerType::ttMonthlyDate, begin, {.days = 1, .months = 4});
  p = ShowTrigger(monthly);
  p.byDate = false;
  p.whichWeeks = 16;
  p.weekdays = 32;
  // With byDate false the type becomes ttMonthlyDow; the day bit 1 goes, and the stored month bit
  // 4 is kept beside the new week and weekday bits.
  t = StoreTrigger(p, monthly, today);
  EXPECT_EQ(t.type, TTriggerType::ttMonthlyDow);
  EXPECT_EQ(t.details, (scheduler::TriggerDetails{.daysOfTheWeek = 32, .months = 4, .whichWeeks = 16}));

  // A daily trigger takes its date from the panel; a new trigger without a date gets today.
  Trigger fresh;
  fresh.type = TTriggerType::ttWeekly;
  p = ShowTrigger(fresh);
  p.weekDays = 4;
  // A default-constructed trigger has no begin date, so StoreTrigger supplies today.
  EXPECT_EQ(StoreTrigger(p, fresh, today).beginDate, today);
  p = ShowTrigger(Stored(TTriggerType::ttDaily, begin, {.daysInterval = 1}));
  p.startDate = QDate(2027, 1, 1);
  p.everyDay = false;
  p.dailyInterval = 400;  // beyond the spin box: held at its top
  // The stored trigger passed here differs from the one shown; the panel's date and interval win,
  // and 400 is stored as 255.
  t = StoreTrigger(p, Stored(TTriggerType::ttDaily, begin), today);
  EXPECT_EQ(t.beginDate, QDate(2027, 1, 1));
  EXPECT_EQ(t.details.daysInterval, 255);
}

TEST(TriggerPanels, NextNeedsADayOrAMonth) {
  const struct {
    TriggerPanels p;
    bool complete;
  } cases[] = {
      {{.type = TTriggerType::ttWeekly}, false},
      {{.type = TTriggerType::ttWeekly, .weekDays = 1}, true},
      {{.type = TTriggerType::ttMonthlyDate, .monthDays = 1}, false},
      {{.type = TTriggerType::ttMonthlyDate, .monthDays = 1, .months = 1}, true},
      {{.type = TTriggerType::ttMonthlyDate, .byDate = false, .months = 1}, false},
      {{.type = TTriggerType::ttMonthlyDow, .byDate = false, .whichWeeks = 1, .weekdays = 1, .months = 1}, true},
      {{.type = TTriggerType::ttDaily, .startDate = QDate(2026, 1, 1)}, true},
      {{.type = TTriggerType::ttAtLogon}, true},
  };
  // Counts the cases so a failure names which one it was.
  int i = 0;
  for (const auto& c : cases) EXPECT_EQ(PanelsComplete(c.p), c.complete) << i++;
}

}  // namespace
}  // namespace orv::console
