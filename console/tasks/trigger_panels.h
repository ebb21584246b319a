#pragma once
// What the schedule panels of the wizard and the properties dialog show for one trigger, and
// how their values go back into it. One representation for both windows: days of the month,
// weeks of the month ("First" .. "Forth", "Last") and weekdays are bit sets.
#include <QDate>
#include <QTime>
#include <cstdint>

#include "scheduler/job.h"

namespace orv::console {

struct TriggerPanels {
  scheduler::TTriggerType type = scheduler::TTriggerType::ttOnce;
  QDate startDate;  // shown for "once" and "daily"
  QTime startTime;
  // daily
  bool everyDay = true;   // "Every d&ay", else "&Every" `dailyInterval` days
  int dailyInterval = 1;  // 1..255
  // weekly
  int weekInterval = 1;  // 1..52
  uint16_t weekDays = 0;  // Sunday 1 ... Saturday 64
  // monthly
  bool byDate = true;      // "&Day", else "T&he"
  uint32_t monthDays = 0;  // bit d - 1 for day d
  uint16_t whichWeeks = 0; // First 1, Second 2, Third 4, Forth 8, Last 16
  uint16_t weekdays = 0;   // the weekdays of "T&he"
  uint16_t months = 0;     // January 1 ... December 2048
  bool operator==(const TriggerPanels&) const = default;
};

// The panels' values of `t`.
TriggerPanels ShowTrigger(const scheduler::Trigger& t);
// `stored` with the panels' values: the type, start time and details from `p`; the begin date
// from the panel for "once" and "daily", otherwise kept as stored (today when it has none).
// Event triggers keep only their type and begin date. A monthly trigger's type follows
// `p.byDate`.
scheduler::Trigger StoreTrigger(const TriggerPanels& p, const scheduler::Trigger& stored, const QDate& today);
// Whether the panels are complete enough for Next / OK: a weekly trigger needs a day, a
// monthly one a month (and its days, or its weeks and weekdays).
bool PanelsComplete(const TriggerPanels& p);

}  // namespace orv::console
