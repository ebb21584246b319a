/*
 * Shows a job's last and next run times, its triggers as texts in a combo box, and the editing
 * panels for the chosen time trigger. Load fills the page; ShowTrigger swaps in the panels
 * whenever the choice changes; Apply writes the chosen trigger back only if its panels differ from
 * what ShowTrigger set; Complete gates the dialog's apply. triggers_ is a copy made at Load, while
 * Apply indexes job.triggers by chosen_, so both must hold the same trigger list in the same
 * order.
 */
#include "console/tasks/ui/task_schedule_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "console/tasks/trigger_page.h"
#include "scheduler/schedule.h"

namespace orv::console {

QString ScheduleTimeText(const std::optional<QDateTime>& at, const QLocale& locale) {
  // Both a missing time and an invalid one read "Never".
  if (!at || !at->isValid()) return QStringLiteral("Never");
  return locale.toString(at->time(), QLocale::LongFormat) + QStringLiteral(", ") + locale.toString(at->date(), QLocale::LongFormat);
}

TaskSchedulePage::TaskSchedulePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet2"));
  lblLastRunTime = new QLabel(this);
  lblLastRunTime->setObjectName(QStringLiteral("lblLastRunTime"));
  lblNextRunTime = new QLabel(this);
  lblNextRunTime->setObjectName(QStringLiteral("lblNextRunTime"));
  cbSchedule = new QComboBox(this);
  cbSchedule->setObjectName(QStringLiteral("cbSchedule"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Last Run Time:"), lblLastRunTime);
  form->addRow(QStringLiteral("Next Run Time:"), lblNextRunTime);
  auto* scheduleLabel = new QLabel(QStringLiteral("&Schedule:"), this);
  scheduleLabel->setBuddy(cbSchedule);
  form->addRow(scheduleLabel, cbSchedule);
  layout->addLayout(form);
  panels = new TriggerPanelsWidget(this);
  panels->setObjectName(QStringLiteral("TriggerPanels"));
  panels->setMonthlyKindFixed(true);  // a monthly trigger keeps its kind here
  panels->hide();
  layout->addWidget(panels);
  layout->addStretch(1);
  // Choosing another trigger reloads the panels from the stored trigger, so edits to the one shown
  // before are lost.
  connect(cbSchedule, &QComboBox::currentIndexChanged, this, &TaskSchedulePage::ShowTrigger);
}

void TaskSchedulePage::Load(const scheduler::ScheduledJob& job, const scheduler::JobState& state, const QDateTime& now,
                            const QTimeZone& zone) {
  // An invalid last run, meaning the job never ran, shows "Never"; otherwise it is converted into
  // `zone` before formatting.
  lblLastRunTime->setText(ScheduleTimeText(state.lastRun.isValid() ? std::optional<QDateTime>(state.lastRun.toTimeZone(zone)) : std::nullopt));
  const std::optional<QDateTime> next = scheduler::NextRunTime(job, now, zone);
  lblNextRunTime->setText(ScheduleTimeText(next ? std::optional<QDateTime>(next->toTimeZone(zone)) : std::nullopt));
  triggers_ = job.triggers;
  // Without the blocker, clear and addItem would call ShowTrigger against a half-filled combo box;
  // instead ShowTrigger runs once, explicitly, below.
  const QSignalBlocker quiet(cbSchedule);
  cbSchedule->clear();
  for (const scheduler::Trigger& t : triggers_) cbSchedule->addItem(scheduler::TriggerString(t));
  // With no triggers the index is -1, so the panels stay hidden and Apply writes nothing.
  cbSchedule->setCurrentIndex(triggers_.empty() ? -1 : 0);
  ShowTrigger(cbSchedule->currentIndex());
}

void TaskSchedulePage::ShowTrigger(int index) {
  chosen_ = index;
  // A trigger that is not a time trigger has no panels, but chosen_ still records it; Apply then
  // skips it.
  if (index < 0 || index >= static_cast<int>(triggers_.size()) || !scheduler::IsTimeTrigger(triggers_[index].type)) {
    panels->hide();
    return;
  }
  panels->setPanels(console::ShowTrigger(triggers_[index]));
  // The snapshot is read back from the widget rather than taken from the trigger, so Apply
  // compares like with like and an untouched panel never counts as changed.
  shown_ = panels->panels();
  panels->show();
}

void TaskSchedulePage::Apply(scheduler::ScheduledJob& job, const QDate& today) const {
  if (chosen_ < 0 || chosen_ >= static_cast<int>(job.triggers.size()) || !scheduler::IsTimeTrigger(job.triggers[chosen_].type)) return;
  const TriggerPanels now = panels->panels();
  // Untouched panels store nothing: the trigger keeps what it stored, details and all.
  if (now == shown_) return;
  // The old trigger goes in as the base, so StoreTrigger can keep what the panels do not cover.
  job.triggers[chosen_] = console::StoreTrigger(now, job.triggers[chosen_], today);
}

// True when nothing is chosen or the panels are hidden (a trigger without panels), since then
// there is nothing to validate.
bool TaskSchedulePage::Complete() const { return chosen_ < 0 || panels->isHidden() || panels->complete(); }

}  // namespace orv::console
