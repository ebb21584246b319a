#pragma once
// The "Schedule" page of the task properties: the job's last and next run, its triggers by
// their texts, and the panels of the trigger chosen. Only the trigger chosen when the dialog
// is applied is written, and only when its panels were changed, so an untouched trigger keeps
// everything it stored.
#include <QDateTime>
#include <QTimeZone>
#include <QWidget>
#include <optional>

#include "console/tasks/trigger_panels.h"
#include "scheduler/job.h"
#include "scheduler/job_folder.h"

class QComboBox;
class QLabel;

namespace orv::console {

class TriggerPanelsWidget;

class TaskSchedulePage : public QWidget {
  Q_OBJECT
 public:
  explicit TaskSchedulePage(QWidget* parent = nullptr);

  // ShowSchedule: `job`'s last run (from `state`) and next run after `now`, its triggers, the
  // first one chosen and shown.
  void Load(const scheduler::ScheduledJob& job, const scheduler::JobState& state, const QDateTime& now,
            const QTimeZone& zone = QTimeZone::systemTimeZone());
  // StoreTrigger: the chosen trigger of `job` with the panels' values, when they were changed;
  // `today` is the begin date of a trigger that has none. Nothing without a chosen trigger.
  void Apply(scheduler::ScheduledJob& job, const QDate& today) const;
  // Whether the chosen trigger's panels are complete (a weekly one needs a day, a monthly one
  // a month); true without a chosen trigger.
  bool Complete() const;

  QLabel* lblLastRunTime;
  QLabel* lblNextRunTime;
  QComboBox* cbSchedule;
  TriggerPanelsWidget* panels;  // hidden until a time trigger is shown

 private:
  // ShowTrigger (cbScheduleChange): the panels of trigger `index`; edits made for the trigger
  // shown before are dropped.
  void ShowTrigger(int index);

  std::vector<scheduler::Trigger> triggers_;
  int chosen_ = -1;
  TriggerPanels shown_;  // the panels as ShowTrigger set them
};

// A run time as the page shows it: long time, a comma and a blank, long date; "Never" when
// there is none.
QString ScheduleTimeText(const std::optional<QDateTime>& at, const QLocale& locale = QLocale());

}  // namespace orv::console
