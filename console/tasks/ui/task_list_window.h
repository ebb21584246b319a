#pragma once
// TTaskSchedulerForm, "Task Scheduler": the console's mailing tasks as the job folder holds them
// (only the jobs the console made), with their status and schedule. From here the user makes a
// task (the wizard, through `newTask`), changes one (the properties dialog), runs one now
// (the job runner with --run and the name as one argument) or deletes one together with its
// table rows.
#include <QDateTime>
#include <QMainWindow>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <vector>

#include "scheduler/job_folder.h"

class QAction;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QTreeView;

namespace orv::framework {
class UserPrompts;
}
namespace orv::store {
class TdmZR;
}

namespace orv::console {

class TaskListModel;

// Starts `program` with `arguments` (each passed whole, no shell) and returns once it has
// started; throws std::runtime_error with the reason when it cannot start.
using ProcessStarter = std::function<void(const QString& program, const QStringList& arguments)>;

// `message` for a message box: its last line (a path) kept whole on a line of its own, as rich
// text, however narrow the box; a message of one line as it stands.
QString WithLastLineWhole(const QString& message);

// The starter of the console: the job runner detached from the console (a run outlives the
// window), refused first when the runner would refuse this user for `jobsFolder` (root, or not
// the owner of the jobs), so the user learns why instead of nothing happening.
ProcessStarter DetachedStarter(const QString& jobsFolder);

struct TaskListHooks {
  // The new-task wizard, shown over `parent`; true when it made a task. Unset: "New Task"
  // says the wizard is not part of this build.
  std::function<bool(QWidget* parent)> newTask;
  ProcessStarter start;  // how the installation's jobrunner is started (unset: DetachedStarter)
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
  QTimeZone zone = QTimeZone::systemTimeZone();
};

class TTaskSchedulerForm : public QMainWindow {
  Q_OBJECT
 public:
  // The window over the jobs of the installation in `programFolder` (its job folder and its
  // jobrunner) and the task rows of `dm`; `dm` and `prompts` must outlive it. Shows the list at
  // once (FormCreate).
  TTaskSchedulerForm(store::TdmZR& dm, const QString& programFolder, framework::UserPrompts& prompts, TaskListHooks hooks,
                     QWidget* parent = nullptr);
  ~TTaskSchedulerForm() override;

  QAction* acNew() const { return acNew_; }
  QAction* acRun() const { return acRun_; }
  QAction* acDelete() const { return acDelete_; }
  QAction* acProperties() const { return acProperties_; }
  QAction* acRefresh() const { return acRefresh_; }
  QAction* acLargeIcons() const { return acLargeIcons_; }
  QAction* acSmallIcons() const { return acSmallIcons_; }
  QAction* acList() const { return acList_; }
  QAction* acDetails() const { return acDetails_; }
  QTreeView* ListView() const { return listView_; }
  QLabel* pnlTarget() const { return pnlTarget_; }
  TaskListModel& model() const { return *model_; }
  // The menu a right click shows: popSelected over a selected row, else popView.
  QMenu* popSelected() const { return popSelected_; }
  QMenu* popView() const { return popView_; }
  QMenu* ContextMenu() const;

  // Selects exactly the rows `rows` (tests and the context menu use it).
  void SelectRows(const std::vector<int>& rows);
  // The selected rows, first to last.
  std::vector<int> SelectedRows() const;

  // TaskSchedulerRefresh: reads the console's jobs anew.
  void TaskSchedulerRefresh();
  // UpdateActions: Properties with exactly one row selected, Run and Delete with any; none of
  // them while the (first) selected job is running.
  void UpdateActions();

 private:
  void BuildActions();
  void BuildViews();
  void FillTaskRow(int row);
  void acNewExecute();
  void acRunExecute();
  void acDeleteExecute();
  void acPropertiesExecute();
  void ShowAs(QAction* style);

  store::TdmZR& dm_;
  QString programFolder_;
  scheduler::JobFolder jobs_;
  framework::UserPrompts& prompts_;
  TaskListHooks hooks_;
  TaskListModel* model_;
  QTreeView* listView_ = nullptr;
  QListView* iconView_ = nullptr;
  QStackedWidget* views_ = nullptr;
  QLabel* pnlTarget_ = nullptr;
  QMenu* popSelected_ = nullptr;
  QMenu* popView_ = nullptr;
  QAction *acNew_, *acRun_, *acDelete_, *acProperties_, *acRefresh_;
  QAction *acLargeIcons_, *acSmallIcons_, *acList_, *acDetails_;
};

}  // namespace orv::console
