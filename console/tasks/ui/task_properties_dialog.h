#pragma once
// TPropsDlg, "<name> Properties": one job of the task list and the mailing task behind it. The
// "Task" page holds the job's actions (and the task's rows, TaskInfoGroup), "Schedule" its
// triggers, "Settings" its flags and time limits, "Custom" its comment. OK and "&Apply" write
// the job file (whole); Cancel writes nothing Apply had not written. Settings the user left
// alone are written back as they were stored, so an unchanged OK leaves the job as it was.
#include <QDateTime>
#include <QDialog>

#include "scheduler/job.h"
#include "scheduler/job_folder.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace orv::framework {
class UserPrompts;
}
namespace orv::store {
class TdmZR;
}

namespace orv::console {

class TaskActionsPage;
class TaskSchedulePage;
class TaskSettingsPage;

class TPropsDlg : public QDialog {
  Q_OBJECT
 public:
  // The dialog over `job` of `jobs`, its run times as of `now`; `dm`, `jobs` and `prompts`
  // must outlive it. Loads the job (LoadVistaTask); throws what loading throws.
  TPropsDlg(store::TdmZR& dm, const scheduler::JobFolder& jobs, framework::UserPrompts& prompts, scheduler::ScheduledJob job,
            const QDateTime& now, QWidget* parent = nullptr);
  ~TPropsDlg() override;

  // The job with the dialog's edits applied (ApplyVistaTask); throws when the schedule is
  // incomplete.
  scheduler::ScheduledJob ApplyVistaTask();
  // "&Apply": applies and saves the job; the dialog stays open. A failure is shown.
  void btnApplyClick();
  // OK: applies and saves, then closes; a failure is shown and the dialog stays open.
  void accept() override;
  // The job as last saved or loaded.
  const scheduler::ScheduledJob& job() const { return job_; }

  QTabWidget* PageControl;
  TaskActionsPage* TabSheet1;
  TaskSchedulePage* TabSheet2;
  TaskSettingsPage* TabSheet3;
  QPlainTextEdit* memComments;
  QCheckBox* ckbVistaHighestPrivileges;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnApply;

 private:
  // Applies and saves; false (with the error shown) when that failed.
  bool ApplyAndSave();

  const scheduler::JobFolder& jobs_;
  framework::UserPrompts& prompts_;
  scheduler::ScheduledJob job_;
  QDateTime now_;
};

// ShowTaskProperties: shows job `jobName` of `jobs` modally through `prompts`; true when it
// was closed with OK (and the job saved). Throws SchedulerError when there is no such job and
// the tables' errors from loading.
bool ShowTaskProperties(store::TdmZR& dm, const scheduler::JobFolder& jobs, framework::UserPrompts& prompts,
                        const QString& jobName, const QDateTime& now, QWidget* parent);

}  // namespace orv::console
