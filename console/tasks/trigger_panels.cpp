/*
 * Converts between a scheduler Trigger and the TriggerPanels value the schedule panels edit, and
 * decides whether a panels value is complete enough to accept. ShowTrigger fills every field from
 * the trigger; StoreTrigger writes back only the fields of the resulting type over a copy of the
 * stored trigger; PanelsComplete checks the choices that type requires.
 */
#include "console/tasks/trigger_panels.h"

#include <algorithm>

namespace orv::console {

using scheduler::TTriggerType;

TriggerPanels ShowTrigger(const scheduler::Trigger& t) {
  TriggerPanels p;
  p.type = t.type;
  p.startDate = t.beginDate;
  // An invalid start time shows as midnight.
  p.startTime = t.startTime.isValid() ? t.startTime : QTime(0, 0);
  const scheduler::TriggerDetails& d = t.details;
  // A days interval of 0 or 1 reads as "Every d&ay", and the spin value is at least 1, so 0 shows
  // as 1.
  p.everyDay = d.daysInterval <= 1;
  p.dailyInterval = std::max<int>(1, d.daysInterval);
  p.weekInterval = std::max<int>(1, d.weeksInterval);
  // Weekly and by-weekday monthly triggers share daysOfTheWeek; it goes to weekDays or weekdays by
  // type, and the other stays 0.
  p.weekDays = t.type == TTriggerType::ttWeekly ? d.daysOfTheWeek : 0;
  // Every type except ttMonthlyDow reads as by date.
  p.byDate = t.type != TTriggerType::ttMonthlyDow;
  p.monthDays = d.days;
  p.whichWeeks = d.whichWeeks;
  p.weekdays = t.type == TTriggerType::ttMonthlyDow ? d.daysOfTheWeek : 0;
  p.months = d.months;
  return p;
}

scheduler::Trigger StoreTrigger(const TriggerPanels& p, const scheduler::Trigger& stored, const QDate& today) {
  scheduler::Trigger t = stored;
  t.type = p.type;
  if (t.type == TTriggerType::ttMonthlyDate || t.type == TTriggerType::ttMonthlyDow)
    t.type = p.byDate ? TTriggerType::ttMonthlyDate : TTriggerType::ttMonthlyDow;
  // Details are cleared so fields of the previous type do not carry over into the new one.
  t.details = {};
  if (!t.beginDate.isValid()) t.beginDate = today;
  switch (t.type) {
    case TTriggerType::ttOnce:
      t.startTime = p.startTime;
      t.beginDate = p.startDate;
      break;
    case TTriggerType::ttDaily:
      t.startTime = p.startTime;
      t.beginDate = p.startDate;
      // Every day stores 1; otherwise the interval is held to 1..255, so 300 stores 255.
      t.details.daysInterval = static_cast<uint16_t>(p.everyDay ? 1 : std::clamp(p.dailyInterval, 1, 255));
      break;
    case TTriggerType::ttWeekly:
      t.startTime = p.startTime;
      t.details.weeksInterval = static_cast<uint16_t>(std::clamp(p.weekInterval, 1, 52));
      t.details.daysOfTheWeek = p.weekDays & scheduler::kAllDays;
      break;
    case TTriggerType::ttMonthlyDate:
      t.startTime = p.startTime;
      // Keeps 31 bits, one for each day 1 to 31.
      t.details.days = p.monthDays & 0x7FFFFFFFu;
      t.details.months = p.months & scheduler::kAllMonths;
      break;
    case TTriggerType::ttMonthlyDow:
      t.startTime = p.startTime;
      // Keeps the five week bits, First to Last.
      t.details.whichWeeks = p.whichWeeks & 31;
      t.details.daysOfTheWeek = p.weekdays & scheduler::kAllDays;
      t.details.months = p.months & scheduler::kAllMonths;
      break;
    default:  // event triggers have no details
      break;
  }
  return t;
}

bool PanelsComplete(const TriggerPanels& p) {
  switch (p.type) {
    case TTriggerType::ttOnce:
    case TTriggerType::ttDaily:
      return p.startDate.isValid();
    case TTriggerType::ttWeekly:
      return (p.weekDays & scheduler::kAllDays) != 0;
    case TTriggerType::ttMonthlyDate:
    case TTriggerType::ttMonthlyDow:
      // No month ticked makes either monthly kind incomplete.
      if (!(p.months & scheduler::kAllMonths)) return false;
      return p.byDate ? p.monthDays != 0 : (p.whichWeeks != 0 && p.weekdays != 0);
    default:
      return true;
  }
}

}  // namespace orv::console
