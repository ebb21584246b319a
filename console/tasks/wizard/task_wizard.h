#pragma once
// TNewTaskWizard, "Scheduled task wizard": makes a mailing task page by page (its name, saved
// filters, recipient group, export type and comment; the schedule kind; the trigger's details)
// and saves it on Finish, all at once: the scheduled job that starts the installation's mail
// engine with "/TaskName=" and the name as typed, and the task's Task.DBF and TaskReports.DBF
// rows (replacing those of a job it replaces). Cancel stores nothing.
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "console/tasks/task_rows.h"
#include "scheduler/job.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace orv::framework {
class TOVApplicationEvents;
}
namespace orv::store {
class TdmZR;
}

namespace orv::console {

class TriggerPanelsWidget;

// What the wizard works with. `dm` and `events` must outlive the wizard.
struct TaskWizardEnv {
  store::TdmZR& dm;                          // the saved filters, recipient groups and task rows
  framework::TOVApplicationEvents& events;   // the error box and the user's answers (prompts())
  QString programFolder;                     // the installation: its job folder and its zintrel
  QString applicationTitle;                  // named on the start page
  bool administrator = false;                // may ask for "Run with highest privileges"
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// Shows the wizard modally over `parent` (through the prompts' ExecModal) and returns whether it
// saved a task. Throws when the saved filters or recipient groups cannot be read.
bool RunNewTaskWizard(TaskWizardEnv& env, QWidget* parent);

class TNewTaskWizard : public QDialog {
  Q_OBJECT

 public:
  // Fills the saved-filter list and the group lookup (FormCreate). Throws the table's error.
  TNewTaskWizard(TaskWizardEnv& env, QWidget* parent = nullptr);
  ~TNewTaskWizard() override;

  // Whether Finish saved the job and its rows.
  bool taskSaved() const { return saved_; }
  // The job as it stands (set from the Task Name page on), for tests.
  const std::optional<scheduler::ScheduledJob>& task() const { return FTask; }

  QStackedWidget* pages() const { return pages_; }
  QWidget* tsStartPage() const { return tsStartPage_; }
  QWidget* tsCustomData() const { return tsCustomData_; }
  QWidget* tsTaskName() const { return tsTaskName_; }
  QWidget* tsTriggerDetails() const { return tsTriggerDetails_; }
  QWidget* tsFinished() const { return tsFinished_; }
  QLabel* lblStart() const { return lblStart_; }
  QLineEdit* edtTaskName() const { return edtTaskName_; }
  QListWidget* ReportscxCheckListBox() const { return reports_; }  // checkable; Qt::UserRole = ID
  QComboBox* RecipientGroupsDBLookup() const { return groups_; }   // Qt::UserRole = ID
  QComboBox* DBLookupComboBox1() const { return exportTypes_; }    // Qt::UserRole = the export type
  QPlainTextEdit* memComments() const { return memComments_; }
  QCheckBox* ckbVistaHighestPrivileges() const { return highest_; }
  QComboBox* ComboBox1() const { return schedule_; }
  TriggerPanelsWidget* triggerPanels() const { return panels_; }
  QLabel* lblTaskResult() const { return lblTaskResult_; }
  QLabel* lblTaskNextTime() const { return lblTaskNextTime_; }
  QPushButton* btnAdvanced() const { return btnAdvanced_; }
  QPushButton* btnBack() const { return btnBack_; }
  QPushButton* btnNext() const { return btnNext_; }
  QPushButton* btnCancel() const { return btnCancel_; }

 private:
  QWidget* BuildStartPage();
  QWidget* BuildCustomData();
  QWidget* BuildTaskName();
  QWidget* BuildTriggerDetails();
  QWidget* BuildFinished();
  void FillReportsList();
  void FillRecipientGroups();

  void btnNextClick();
  void btnBackClick();
  void UpdateActions();
  void UpdateButtons();
  scheduler::TTriggerType GetTriggerType() const;
  void CreateTask();
  void StepForward();
  void ShowResult();
  void SaveTask();
  void ReleaseTask();
  void ShowPage(QWidget* page);

  std::vector<SavedFilterRef> TickedFilters() const;
  TaskRecord Record() const;
  QDate Today() const;

  TaskWizardEnv& env_;
  std::optional<scheduler::ScheduledJob> FTask;
  scheduler::TTriggerType FTriggerType = scheduler::TTriggerType::ttOnce;
  bool saved_ = false;

  QStackedWidget* pages_;
  QWidget* tsStartPage_ = nullptr;
  QWidget* tsCustomData_ = nullptr;
  QWidget* tsTaskName_ = nullptr;
  QWidget* tsTriggerDetails_ = nullptr;
  QWidget* tsFinished_ = nullptr;
  QLabel* lblStart_ = nullptr;
  QLineEdit* edtTaskName_ = nullptr;
  QListWidget* reports_ = nullptr;
  QComboBox* groups_ = nullptr;
  QComboBox* exportTypes_ = nullptr;
  QPlainTextEdit* memComments_ = nullptr;
  QCheckBox* highest_ = nullptr;
  QComboBox* schedule_ = nullptr;
  TriggerPanelsWidget* panels_ = nullptr;
  QLabel* lblTaskResult_ = nullptr;
  QLabel* lblTaskNextTime_ = nullptr;
  QLabel* lblAdvanced_ = nullptr;
  QPushButton* btnAdvanced_ = nullptr;
  QPushButton* btnBack_;
  QPushButton* btnNext_;
  QPushButton* btnCancel_;
};

}  // namespace orv::console
