/*
 * Builds the properties dialog for one scheduled job, loads the job into its four pages at
 * construction, and on OK or Apply gathers the pages' edits into a copy of the job and saves it
 * through the job folder. ApplyVistaTask checks the schedule page first, then starts from job_ and
 * lets each page overwrite only its own part. ApplyAndSave replaces job_ only after Save returned,
 * so a failed save keeps the last saved job as the base for the next try. ShowTaskProperties looks
 * the job up by name and runs the dialog modally.
 */
#include "console/tasks/ui/task_properties_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "console/tasks/ui/task_actions_page.h"
#include "console/tasks/ui/task_schedule_page.h"
#include "console/tasks/ui/task_settings_page.h"
#include "framework/user_prompts.h"
#include "scheduler/scheduler_error.h"

namespace orv::console {

TPropsDlg::TPropsDlg(store::TdmZR& dm, const scheduler::JobFolder& jobs, framework::UserPrompts& prompts,
                     scheduler::ScheduledJob job, const QDateTime& now, QWidget* parent)
    : QDialog(parent), jobs_(jobs), prompts_(prompts), job_(std::move(job)), now_(now) {
  setWindowTitle(QStringLiteral("%1 Properties").arg(job_.name));
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));

  auto* taskPage = new QWidget(PageControl);
  TabSheet1 = new TaskActionsPage(dm, prompts, taskPage);
  ckbVistaHighestPrivileges = new QCheckBox(QStringLiteral("Run with highest privileges"), taskPage);
  ckbVistaHighestPrivileges->setObjectName(QStringLiteral("ckbVistaHighestPrivileges"));
  // Jobs run as the user who owns them, never with raised rights: the run level a job asks
  // for is shown and kept, not changed here.
  ckbVistaHighestPrivileges->setEnabled(false);
  auto* taskLayout = new QVBoxLayout(taskPage);
  taskLayout->addWidget(TabSheet1, 1);
  taskLayout->addWidget(ckbVistaHighestPrivileges);
  PageControl->addTab(taskPage, QStringLiteral("Task"));

  TabSheet2 = new TaskSchedulePage(PageControl);
  PageControl->addTab(TabSheet2, QStringLiteral("Schedule"));
  TabSheet3 = new TaskSettingsPage(PageControl);
  PageControl->addTab(TabSheet3, QStringLiteral("Settings"));

  auto* customPage = new QWidget(PageControl);
  memComments = new QPlainTextEdit(customPage);
  memComments->setObjectName(QStringLiteral("memComments"));
  memComments->setFont(QFont(QStringLiteral("Courier New")));
  auto* commentLabel = new QLabel(QStringLiteral("&Comments:"), customPage);
  commentLabel->setBuddy(memComments);
  auto* customLayout = new QVBoxLayout(customPage);
  customLayout->addWidget(commentLabel);
  customLayout->addWidget(memComments, 1);
  PageControl->addTab(customPage, QStringLiteral("Custom"));

  auto* buttons = new QDialogButtonBox(this);
  btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  btnApply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &TPropsDlg::accept);
  connect(btnCancel, &QPushButton::clicked, this, &TPropsDlg::reject);
  connect(btnApply, &QPushButton::clicked, this, &TPropsDlg::btnApplyClick);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl, 1);
  layout->addWidget(buttons);
  PageControl->setCurrentIndex(0);

  // LoadVistaTask
  TabSheet3->Load(job_);
  TabSheet1->Load(job_.actions, job_.name);
  // The job's state supplies the last run; now_ is the point the next run is counted from, in the
  // page's default time zone.
  TabSheet2->Load(job_, jobs_.State(job_.name), now_);
  memComments->setPlainText(job_.comment);
  // Only run level 1 shows as checked. The box is disabled and ApplyVistaTask never reads it, so
  // the run level passes through from job_ unchanged.
  ckbVistaHighestPrivileges->setChecked(job_.runLevel == 1);
}

TPropsDlg::~TPropsDlg() = default;

scheduler::ScheduledJob TPropsDlg::ApplyVistaTask() {
  // Checked before anything is copied, so an incomplete schedule saves nothing; ApplyAndSave shows
  // this message to the user.
  if (!TabSheet2->Complete())
    throw std::runtime_error("The schedule is not complete: a weekly schedule needs a day, a monthly one a month and its days.");
  // Copying job_ keeps every field no page writes, such as the name and run level, exactly as
  // loaded or last saved.
  scheduler::ScheduledJob job = job_;
  job.comment = memComments->toPlainText();
  TabSheet3->Apply(job);
  job.actions = TabSheet1->Actions();
  // The date of now_, not the current date, becomes the begin date of a trigger that stored none.
  TabSheet2->Apply(job, now_.date());
  return job;
}

bool TPropsDlg::ApplyAndSave() {
  try {
    scheduler::ScheduledJob job = ApplyVistaTask();
    jobs_.Save(job);
    // Reached only when Save did not throw, so job() always reflects what is on disk.
    job_ = std::move(job);
    return true;
  } catch (const std::exception& e) {
    // The error appears with the dialog's title as caption, and false keeps OK from closing the
    // dialog.
    prompts_.ShowError(this, windowTitle(), QString::fromStdString(e.what()));
    return false;
  }
}

void TPropsDlg::btnApplyClick() { ApplyAndSave(); }

void TPropsDlg::accept() {
  // A failed save leaves the dialog open with the user's edits intact.
  if (ApplyAndSave()) QDialog::accept();
}

bool ShowTaskProperties(store::TdmZR& dm, const scheduler::JobFolder& jobs, framework::UserPrompts& prompts,
                        const QString& jobName, const QDateTime& now, QWidget* parent) {
  std::optional<scheduler::ScheduledJob> job = jobs.Find(jobName);
  // The job can vanish between listing and opening, for example when it was deleted meanwhile.
  if (!job) throw scheduler::SchedulerError(QStringLiteral("There is no task \"%1\" any more").arg(jobName));
  TPropsDlg dialog(dm, jobs, prompts, std::move(*job), now, parent);
  // Apply followed by Cancel returns false even though Apply already saved the job.
  return prompts.ExecModal(dialog) == QDialog::Accepted;
}

}  // namespace orv::console
