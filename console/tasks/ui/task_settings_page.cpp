/*
 * Edits a job's flag bits as check boxes and its time properties as duration lists plus a
 * restart-count spin box. Load records each stored time text in shown_ with touched cleared; user
 * choices set touched, and Apply writes the stored text back for untouched properties and the
 * chosen entry for touched ones. RefreshStates derives the three check boxes from their lists, and
 * CheckClick goes the other way, setting a list from its box; isRefreshing_ keeps the two from
 * feeding each other. Flags and idle settings the job runner ignores are greyed but still kept.
 */
#include "console/tasks/ui/task_settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <stdexcept>

#include "console/tasks/time_texts.h"

namespace orv::console {

using scheduler::TimeProperty;
using scheduler::TTaskVistaFlag;

namespace {

// Entry i labels bit i of job.flags, the same bit Load and Apply use for box i.
const char* const kFlagTexts[scheduler::kVistaFlagCount] = {
    "Allow task to be run on demand", "Force stop runing task", "Start if the computer is on AC power",
    "Stop if switches to battery power", "Enabled", "Hiden", "Start if the computer is idle", "Stop on idle end",
    "Restart if the idle resume", "Start if the connection Avaible", "Start as soon as possible",
    "Wake the computer to run task", "Start Only when user logged on"};

// The flags the job runner does not carry out, and why: it starts jobs on a server, without a
// desktop session, and reads no power, network or idle state. Shown greyed with the reason,
// never offered as if they worked; what a job has stored is kept as it was.
struct NoMeaning {
  TTaskVistaFlag flag;
  const char* why;
};
// Each listed flag's box is disabled, so its bit is loaded and written back unchanged.
constexpr NoMeaning kNoMeaningHere[] = {
    {TTaskVistaFlag::AllowHardTerminate, "The job runner always stops a task that outlives its time limit."},
    {TTaskVistaFlag::StartOnAcPower, "The job runner does not read the power supply."},
    {TTaskVistaFlag::StopOnBattery, "The job runner does not read the power supply."},
    {TTaskVistaFlag::Hidden, "The task list shows every task of the console."},
    {TTaskVistaFlag::RunOnlyIfIdle, "The job runner does not watch for an idle computer."},
    {TTaskVistaFlag::StopOnIdleEnd, "The job runner does not watch for an idle computer."},
    {TTaskVistaFlag::RestartOnIdle, "The job runner does not watch for an idle computer."},
    {TTaskVistaFlag::RunOnlyIfNetwork, "The job runner does not check the network before a run."},
    {TTaskVistaFlag::WakeToRun, "The job runner runs only while the computer is on."},
    {TTaskVistaFlag::RunOnlyIfLoggedOn, "Tasks run without anyone logged on."},
};
const char kIdleNoMeaning[] = "The job runner does not watch for an idle computer.";

// The entries of the list of each time property (none for the restart count).
const QStringList& EntriesOf(int property) {
  // Static so the returned reference outlives the call; the restart count has no list.
  static const QStringList none;
  switch (property) {
    case TimeProperty::StopRunning: return StopRunningEntries();
    case TimeProperty::RestartInterval: return RestartIntervalEntries();
    case TimeProperty::DeleteAfter: return DeleteAfterEntries();
    case TimeProperty::IdleDuration: return IdleEntries();
    case TimeProperty::IdleWait: return IdleWaitEntries();
    default: return none;
  }
}

// The entry ticking a check box chooses: "15 minutes", "8 hours", "180 days".
constexpr int kTickedEntry = 3;

QComboBox* DurationList(QWidget* parent, const char* name, const QStringList& entries) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QLatin1String(name));
  list->addItems(entries);
  // No choice until Load sets one; an index of -1 reads as "not set" in IsSet.
  list->setCurrentIndex(-1);
  return list;
}

}  // namespace

TaskSettingsPage::TaskSettingsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PanelVistaSettings"));
  auto* layout = new QVBoxLayout(this);

  auto* flagsBox = new QGroupBox(QStringLiteral("Flags"), this);
  auto* flagsGrid = new QGridLayout(flagsBox);
  for (int i = 0; i < scheduler::kVistaFlagCount; ++i) {
    ListVistaFlags[i] = new QCheckBox(QString::fromLatin1(kFlagTexts[i]), flagsBox);
    ListVistaFlags[i]->setObjectName(QStringLiteral("ListVistaFlags%1").arg(i));
    // Rows wrap after seven: flag 9, for example, lands in row 9 % 7 = 2 of column 9 / 7 = 1.
    flagsGrid->addWidget(ListVistaFlags[i], i % 7, i / 7);  // two columns
    connect(ListVistaFlags[i], &QCheckBox::clicked, this, [this] { RefreshStates(); });
  }
  for (const NoMeaning& n : kNoMeaningHere) {
    QCheckBox* box = ListVistaFlags[static_cast<int>(n.flag)];
    box->setEnabled(false);
    box->setToolTip(QString::fromLatin1(n.why));
  }
  auto* greyed = new QLabel(QStringLiteral("Greyed settings have no meaning on this system; point at one to see why."), flagsBox);
  greyed->setObjectName(QStringLiteral("lblNoMeaning"));
  greyed->setWordWrap(true);
  // Row 7, below the flag rows, spanning both columns.
  flagsGrid->addWidget(greyed, 7, 0, 1, 2);
  layout->addWidget(flagsBox);

  EditIdle = DurationList(this, "EditIdle", IdleEntries());
  EditIdleWait = DurationList(this, "EditIdleWait", IdleWaitEntries());
  auto* idleBox = new QGroupBox(QStringLiteral(" Idle "), this);
  // Disabling the whole group means its lists can never fire activated, so the idle texts always
  // stay untouched and Apply writes them back as stored.
  idleBox->setEnabled(false);
  idleBox->setToolTip(QString::fromLatin1(kIdleNoMeaning));
  auto* idleForm = new QFormLayout(idleBox);
  idleForm->addRow(QStringLiteral("Start if the computer is idle for"), EditIdle);
  idleForm->addRow(QStringLiteral("Wait idle for"), EditIdleWait);
  layout->addWidget(idleBox);

  CheckTaskFails = new QCheckBox(QStringLiteral("If task fails, restart every"), this);
  CheckTaskFails->setObjectName(QStringLiteral("CheckTaskFails"));
  EditRestartTime = DurationList(this, "EditRestartTime", RestartIntervalEntries());
  EditRestartCount = new QSpinBox(this);
  EditRestartCount->setObjectName(QStringLiteral("EditRestartCount"));
  // A stored count above 1000 is clamped for display, but while untouched Apply still writes back
  // the stored text.
  EditRestartCount->setRange(0, 1000);
  CheckStopRuning = new QCheckBox(QStringLiteral("Stop the task, if it runs longer than"), this);
  CheckStopRuning->setObjectName(QStringLiteral("CheckStopRuning"));
  EditStopRuning = DurationList(this, "EditStopRuning", StopRunningEntries());
  CheckDeleteAfter = new QCheckBox(QStringLiteral("If the task not scheduled to run again, delete after"), this);
  CheckDeleteAfter->setObjectName(QStringLiteral("CheckDeleteAfter"));
  EditDeleteAfter = DurationList(this, "EditDeleteAfter", DeleteAfterEntries());

  auto* times = new QGridLayout;
  times->addWidget(CheckTaskFails, 0, 0);
  times->addWidget(EditRestartTime, 0, 1);
  times->addWidget(new QLabel(QStringLiteral("Attempt to restart up to"), this), 1, 0);
  times->addWidget(EditRestartCount, 1, 1);
  times->addWidget(CheckStopRuning, 2, 0);
  times->addWidget(EditStopRuning, 2, 1);
  times->addWidget(CheckDeleteAfter, 3, 0);
  times->addWidget(EditDeleteAfter, 3, 1);
  layout->addLayout(times);
  layout->addStretch(1);

  connect(CheckTaskFails, &QCheckBox::clicked, this, [this] { CheckClick(CheckTaskFails, TimeProperty::RestartInterval); });
  connect(CheckStopRuning, &QCheckBox::clicked, this, [this] { CheckClick(CheckStopRuning, TimeProperty::StopRunning); });
  connect(CheckDeleteAfter, &QCheckBox::clicked, this, [this] { CheckClick(CheckDeleteAfter, TimeProperty::DeleteAfter); });
  for (int p = 0; p < scheduler::kTimePropertyCount; ++p) {
    if (QComboBox* list = ListOf(p)) {
      // activated fires only on a user's choice, not on setCurrentIndex, so Load never marks a
      // list as touched; CheckClick sets touched itself.
      connect(list, &QComboBox::activated, this, [this, p] {
        shown_[p].touched = true;
        RefreshStates();
      });
    }
  }
  connect(EditRestartCount, &QSpinBox::valueChanged, this, [this] {
    // valueChanged also fires on Load's setValue; loading_ keeps that from counting as an edit.
    if (!loading_) shown_[TimeProperty::RestartCount].touched = true;
  });
}

// nullptr for the restart count and any other index without a list; Apply relies on this to fall
// through to the spin box.
QComboBox* TaskSettingsPage::ListOf(int property) const {
  switch (property) {
    case TimeProperty::StopRunning: return EditStopRuning;
    case TimeProperty::RestartInterval: return EditRestartTime;
    case TimeProperty::DeleteAfter: return EditDeleteAfter;
    case TimeProperty::IdleDuration: return EditIdle;
    case TimeProperty::IdleWait: return EditIdleWait;
    default: return nullptr;
  }
}

void TaskSettingsPage::Load(const scheduler::ScheduledJob& job) {
  loading_ = true;
  for (int i = 0; i < scheduler::kVistaFlagCount; ++i) ListVistaFlags[i]->setChecked(job.flags & (1u << i));
  for (int p = 0; p < scheduler::kTimePropertyCount; ++p) {
    // A job that stores fewer properties than kTimePropertyCount treats the missing ones as empty.
    const QString text = p < job.timeProperties.size() ? job.timeProperties[p] : QString();
    shown_[p] = {text, false};
    if (QComboBox* list = ListOf(p)) {
      const int index = GetTimeIndex(EntriesOf(p), text);
      // A duration no entry gives is shown as stored rather than as no choice at all. (The
      // placeholder goes first: removing it may choose the first entry.)
      list->setPlaceholderText(index < 0 ? text : QString());
      // Index -1 with a placeholder shows the stored text in place of an empty box.
      list->setCurrentIndex(index);
    }
  }
  const QString count = shown_[TimeProperty::RestartCount].stored;
  bool ok = true;
  // An empty count shows 0; a non-numeric one also shows 0 but clears ok.
  EditRestartCount->setValue(count.isEmpty() ? 0 : count.toInt(&ok));
  // Cleared before the throw below, so the spin box's later changes still count as edits.
  loading_ = false;
  // The throw comes after every list is set but before RefreshStates, so the check boxes are not
  // refreshed.
  if (!ok) throw std::runtime_error(QStringLiteral("The restart count \"%1\" of the task is not a number").arg(count).toStdString());
  RefreshStates();
}

void TaskSettingsPage::Apply(scheduler::ScheduledJob& job) const {
  while (job.timeProperties.size() < scheduler::kTimePropertyCount) job.timeProperties << QString();
  for (int p = 0; p < scheduler::kTimePropertyCount; ++p) {
    if (!shown_[p].touched) {
      // Untouched means the exact stored text, even one that matches no entry.
      job.timeProperties[p] = shown_[p].stored;
    } else if (QComboBox* list = ListOf(p)) {
      // Touched with nothing chosen stores an empty text, which is what unticking a check box
      // leads to.
      job.timeProperties[p] = list->currentIndex() < 0 ? QString() : ParseTimeText(list->currentText());
    } else {
      // Only a property without a list gets here, and that is the restart count.
      job.timeProperties[p] = QString::number(EditRestartCount->value());
    }
  }
  // Keeps the bits above the flags the page shows: with 13 flags the mask is 0x1FFF, so bit 13 and
  // up survive.
  uint32_t flags = job.flags & ~((1u << scheduler::kVistaFlagCount) - 1);
  for (int i = 0; i < scheduler::kVistaFlagCount; ++i)
    if (ListVistaFlags[i]->isChecked()) flags |= 1u << i;
  job.flags = flags;
}

bool TaskSettingsPage::IsSet(int p) const {
  const QComboBox* list = ListOf(p);
  // Beyond the first entry, or a stored duration no entry gives and the user left alone.
  return list->currentIndex() > 0 || (list->currentIndex() < 0 && !shown_[p].touched && !shown_[p].stored.isEmpty());
}

void TaskSettingsPage::RefreshStates() {
  // CheckClick returns while this is set, so ticking the boxes here never rewrites a list.
  isRefreshing_ = true;
  const bool restarts = IsSet(TimeProperty::RestartInterval);
  CheckTaskFails->setChecked(restarts);
  EditRestartTime->setEnabled(restarts);
  // The restart count is enabled together with the restart interval and carries no check box of
  // its own.
  EditRestartCount->setEnabled(restarts);
  const bool stops = IsSet(TimeProperty::StopRunning);
  CheckStopRuning->setChecked(stops);
  EditStopRuning->setEnabled(stops);
  const bool deletes = IsSet(TimeProperty::DeleteAfter);
  CheckDeleteAfter->setChecked(deletes);
  EditDeleteAfter->setEnabled(deletes);
  // The idle settings stay greyed whatever the idle flag says: nothing here carries them out.
  isRefreshing_ = false;
}

void TaskSettingsPage::CheckClick(QCheckBox* box, int property) {
  if (isRefreshing_) return;
  QComboBox* list = ListOf(property);
  // Clearing the placeholder makes an unticked box show an empty list rather than the old stored
  // text.
  list->setPlaceholderText(QString());
  // Ticking chooses entry 3, which is past the first, so IsSet agrees the box is ticked; unticking
  // chooses -1, and Apply then stores an empty text.
  list->setCurrentIndex(box->isChecked() ? kTickedEntry : -1);
  shown_[property].touched = true;
  RefreshStates();
}

}  // namespace orv::console
