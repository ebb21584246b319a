/*
 * The main window of the task scheduler console: it lists the console's jobs from the
 * installation's job folder and creates, runs, deletes and edits them. The constructor builds the
 * actions, then the views, then fills the list. Each action handler runs inside a wrapper that
 * shows its exception and then calls UpdateActions, which enables Run, Delete and Properties from
 * the current selection. The tree view and the icon list share one model and one selection model,
 * so switching view styles keeps the selection. Job changes reach the model through a full
 * TaskSchedulerRefresh, or through FillTaskRow for the one row Properties changed.
 */
#include "console/tasks/ui/task_list_window.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSysInfo>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>

#include "console/tasks/mailing_job.h"
#include "console/tasks/task_rows.h"
#include "console/tasks/ui/task_list_model.h"
#include "console/tasks/ui/task_properties_dialog.h"
#include "framework/icons.h"
#include "framework/user_prompts.h"
#include "framework/window_fit.h"
#include "scheduler/runner.h"
#include "scheduler/scheduler_error.h"

namespace orv::console {

namespace {

const QString kCaption = QStringLiteral("Task Scheduler");
// The status value that disables Run, Delete and Properties when the first selected row has it.
constexpr int kRunning = static_cast<int>(scheduler::TTaskStatus::ts2Running);

}  // namespace

// All lines but the last are HTML-escaped into one paragraph with <br> breaks; the last line goes
// into a paragraph with white-space:pre, so a rich-text box cannot wrap it. A message without a
// newline comes back unchanged as plain text. Example: "Cannot run\nC:/jobs" gives "<p>Cannot
// run</p><p style=\"white-space:pre\">C:/jobs</p>".
QString WithLastLineWhole(const QString& message) {
  const qsizetype cut = message.lastIndexOf(QLatin1Char('\n'));
  if (cut < 0) return message;
  return QStringLiteral("<p>%1</p><p style=\"white-space:pre\">%2</p>")
      .arg(message.left(cut).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")), message.mid(cut + 1).toHtmlEscaped());
}

// The default starter captures the jobs folder by value. Before each start it checks
// RunnerUserProblem and throws the problem text; it then starts the program detached, and a failed
// start throws the program's path with native separators. Both throws reach the user through the
// action wrapper.
ProcessStarter DetachedStarter(const QString& jobsFolder) {
  return [jobsFolder](const QString& program, const QStringList& arguments) {
    // The refusal names the jobs folder on its last line, which a message box would break at a slash.
    if (const QString problem = scheduler::RunnerUserProblem(jobsFolder); !problem.isEmpty())
      throw std::runtime_error(WithLastLineWhole(problem).toStdString());
    if (!QProcess::startDetached(program, arguments))
      throw std::runtime_error(QStringLiteral("Cannot start %1").arg(QDir::toNativeSeparators(program)).toStdString());
  };
}

TTaskSchedulerForm::TTaskSchedulerForm(store::TdmZR& dm, const QString& programFolder, framework::UserPrompts& prompts,
                                       TaskListHooks hooks, QWidget* parent)
    : QMainWindow(parent),
      dm_(dm),
      programFolder_(programFolder),
      jobs_(scheduler::JobFolder::OfInstallation(programFolder)),
      prompts_(prompts),
      hooks_(std::move(hooks)),
      model_(new TaskListModel(this)) {
  // A start hook supplied by the caller is kept. Only an empty one is replaced, after jobs_ exists
  // so that its path can be captured.
  if (!hooks_.start) hooks_.start = DetachedStarter(jobs_.path());
  setWindowTitle(kCaption);
  // The order matters: the views' context menus and UpdateActions use the actions, and
  // TaskSchedulerRefresh needs the model attached to the views and pnlTarget_ built.
  BuildActions();
  BuildViews();
  statusBar();  // shows the long hint of the action under the mouse
  TaskSchedulerRefresh();
}

TTaskSchedulerForm::~TTaskSchedulerForm() = default;

void TTaskSchedulerForm::BuildActions() {
  using framework::Glyph;
  // The tip splits at its first '|': the part before it becomes the tooltip and the rest the
  // status bar hint. A tip without '|' becomes the whole tooltip with no hint, and an empty tip
  // sets neither.
  const auto action = [this](const QString& text, const QString& tip, std::optional<Glyph> glyph, const char* name) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(tip.section(QLatin1Char('|'), 0, 0));
    a->setStatusTip(tip.section(QLatin1Char('|'), 1));
    if (glyph) a->setIcon(framework::MakeIcon(*glyph));
    return a;
  };
  acNew_ = action(QStringLiteral("New Task"), QStringLiteral("New|Creates a new task"), Glyph::New, "acNew");
  acRun_ = action(QStringLiteral("Run"), QStringLiteral("Run|Runs the task immediately"), Glyph::Next, "acRun");
  acDelete_ = action(QStringLiteral("Delete"), QStringLiteral("Delete|Deletes the seleceted task(s)"), Glyph::Delete, "acDelete");
  acDelete_->setShortcut(QKeySequence::Delete);
  // Together with addAction on the window below, the Delete key triggers the action only while the
  // focus is somewhere inside this window.
  acDelete_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  acProperties_ = action(QStringLiteral("Properties"), QStringLiteral("Properties|Displays Properties Dialog"), Glyph::PageSetup, "acProperties");
  acRefresh_ = action(QStringLiteral("Refresh"), QStringLiteral("Refresh|Refreshes the task list"), Glyph::Redo, "acRefresh");
  acLargeIcons_ = action(QStringLiteral("Large Icons"), QString(), std::nullopt, "acLargeIcons");
  acSmallIcons_ = action(QStringLiteral("Small Icons"), QString(), std::nullopt, "acSmallIcons");
  acList_ = action(QStringLiteral("List"), QString(), std::nullopt, "acList");
  acDetails_ = action(QStringLiteral("Details"), QString(), std::nullopt, "acDetails");
  // One style at a time: choosing one clears the mark of the others.
  auto* styles = new QActionGroup(this);
  for (QAction* a : {acLargeIcons_, acSmallIcons_, acList_, acDetails_}) {
    a->setCheckable(true);
    styles->addAction(a);
    connect(a, &QAction::triggered, this, [this, a] { ShowAs(a); });
  }
  // Details starts checked to match the tree view, which is views_'s first page and so the one
  // shown at start.
  acDetails_->setChecked(true);
  addAction(acDelete_);

  // Each handler is an event boundary: its error reaches the user, never the event loop.
  const auto guarded = [this](QAction* a, void (TTaskSchedulerForm::*handler)()) {
    connect(a, &QAction::triggered, this, [this, handler] {
      try {
        (this->*handler)();
      } catch (const std::exception& e) {
        prompts_.ShowError(this, kCaption, QString::fromStdString(e.what()));
      }
      // UpdateActions runs after success and after failure alike, since a handler can change the
      // rows or the selection before it throws.
      UpdateActions();
    });
  };
  guarded(acNew_, &TTaskSchedulerForm::acNewExecute);
  guarded(acRun_, &TTaskSchedulerForm::acRunExecute);
  guarded(acDelete_, &TTaskSchedulerForm::acDeleteExecute);
  guarded(acProperties_, &TTaskSchedulerForm::acPropertiesExecute);
  guarded(acRefresh_, &TTaskSchedulerForm::TaskSchedulerRefresh);

  auto* tools = addToolBar(QStringLiteral("ToolBar"));
  tools->setObjectName(QStringLiteral("ToolBar"));
  tools->setMovable(false);
  tools->setIconSize(QSize(24, 24));
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tools->addAction(acNew_);
  tools->addSeparator();
  tools->addAction(acRun_);
  tools->addSeparator();
  tools->addAction(acDelete_);
  tools->addAction(acProperties_);
  tools->addSeparator();
  tools->addAction(acRefresh_);

  // popSelected_ serves clicks with rows selected and popView_ clicks without; ContextMenu picks
  // between them.
  popSelected_ = new QMenu(this);
  popSelected_->setObjectName(QStringLiteral("popSelected"));
  popSelected_->addAction(acRun_);
  popSelected_->addSeparator();
  popSelected_->addAction(acDelete_);
  popSelected_->addAction(acProperties_);
  popView_ = new QMenu(this);
  popView_->setObjectName(QStringLiteral("popView"));
  popView_->addAction(acNew_);
  popView_->addSeparator();
  popView_->addActions({acLargeIcons_, acSmallIcons_, acList_, acDetails_});
  popView_->addSeparator();
  popView_->addAction(acRefresh_);
}

void TTaskSchedulerForm::BuildViews() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pnlTarget_ = new QLabel(central);
  pnlTarget_->setObjectName(QStringLiteral("pnlTarget"));
  QFont bold = pnlTarget_->font();
  bold.setBold(true);
  pnlTarget_->setFont(bold);
  pnlTarget_->setAutoFillBackground(true);
  QPalette band = pnlTarget_->palette();
  // The band takes the inactive highlight colours, so it looks the same whether or not the window
  // has focus.
  band.setColor(QPalette::Window, band.color(QPalette::Inactive, QPalette::Highlight));
  band.setColor(QPalette::WindowText, band.color(QPalette::Inactive, QPalette::HighlightedText));
  pnlTarget_->setPalette(band);
  layout->addWidget(pnlTarget_);

  listView_ = new QTreeView(central);
  listView_->setObjectName(QStringLiteral("ListView"));
  listView_->setRootIsDecorated(false);
  listView_->setUniformRowHeights(true);
  listView_->setItemsExpandable(false);
  listView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listView_->setModel(model_);
  // The initial column widths in pixels, in TaskListModel::Column order.
  static constexpr int kWidths[TaskListModel::ColumnCount] = {148, 98, 246, 123, 123, 98};
  for (int c = 0; c < TaskListModel::ColumnCount; ++c) listView_->setColumnWidth(c, kWidths[c]);
  framework::ShowColumnsWhole(*listView_);

  iconView_ = new QListView(central);
  iconView_->setObjectName(QStringLiteral("IconView"));
  iconView_->setModel(model_);
  // Sharing the tree's selection model keeps one selection for both views, so SelectedRows, which
  // asks only listView_, is right whichever view is shown.
  iconView_->setSelectionModel(listView_->selectionModel());
  iconView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  iconView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  iconView_->setResizeMode(QListView::Adjust);

  views_ = new QStackedWidget(central);
  views_->addWidget(listView_);
  views_->addWidget(iconView_);
  layout->addWidget(views_, 1);
  setCentralWidget(central);

  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(listView_), static_cast<QAbstractItemView*>(iconView_)}) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
      // The actions are brought up to date before the menu opens, so its entries match the
      // selection at the click.
      UpdateActions();
      ContextMenu()->popup(view->viewport()->mapToGlobal(at));
    });
    connect(view, &QAbstractItemView::doubleClicked, this, [this] {
      // A double-click opens Properties only when the action is enabled: one row selected that is
      // not running.
      if (acProperties_->isEnabled()) acProperties_->trigger();
    });
  }
  // One connection covers both views, since they share this selection model.
  connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
}

// Details shows the tree; every other style reconfigures the one QListView. Large Icons uses icon
// mode at 32 px; Small Icons and List use list mode at 16 px. List flows top to bottom, the other
// two left to right, and all of them wrap.
void TTaskSchedulerForm::ShowAs(QAction* style) {
  if (style == acDetails_) {
    views_->setCurrentWidget(listView_);
    return;
  }
  const bool large = style == acLargeIcons_;
  iconView_->setViewMode(large ? QListView::IconMode : QListView::ListMode);
  iconView_->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
  iconView_->setFlow(style == acList_ ? QListView::TopToBottom : QListView::LeftToRight);
  iconView_->setWrapping(true);
  views_->setCurrentWidget(iconView_);
}

QMenu* TTaskSchedulerForm::ContextMenu() const { return SelectedRows().empty() ? popView_ : popSelected_; }

// The given rows replace the whole selection, every column each. The current index moves to the
// first of them without changing the selection again.
void TTaskSchedulerForm::SelectRows(const std::vector<int>& rows) {
  QItemSelection selection;
  for (int r : rows) selection.select(model_->index(r, 0), model_->index(r, TaskListModel::ColumnCount - 1));
  listView_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (!rows.empty()) listView_->selectionModel()->setCurrentIndex(model_->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
  UpdateActions();
}

// The rows come back in ascending order; acDeleteExecute walks them in reverse and relies on that
// order.
std::vector<int> TTaskSchedulerForm::SelectedRows() const {
  std::vector<int> rows;
  for (int r = 0; r < model_->rowCount(); ++r)
    if (listView_->selectionModel()->isRowSelected(r, QModelIndex())) rows.push_back(r);
  return rows;
}

// Only jobs that IsConsoleJob accepts are listed. Files that cannot be read are gathered in
// `problems` and reported after the list is filled, so the readable jobs still show.
void TTaskSchedulerForm::TaskSchedulerRefresh() {
  QStringList problems;
  std::vector<TaskListRow> rows;
  const QDateTime now = hooks_.now();
  for (const scheduler::ScheduledJob& job : jobs_.List(&problems))
    if (IsConsoleJob(job)) rows.push_back(TaskRowOf(jobs_, job, now, hooks_.zone));
  model_->SetRows(std::move(rows));
  pnlTarget_->setText(QStringLiteral(" Scheduled tasks on %1").arg(QSysInfo::machineHostName()));
  UpdateActions();
  if (!problems.isEmpty())
    prompts_.ShowWarning(this, QStringLiteral("These job files could not be read and are not listed:\n%1").arg(problems.join(QLatin1Char('\n'))));
}

// The job is re-read by name; if it is gone or no longer belongs to the console, the whole list is
// rebuilt instead of this one row.
void TTaskSchedulerForm::FillTaskRow(int row) {
  const std::optional<scheduler::ScheduledJob> job = jobs_.Find(model_->At(row).job.name);
  if (!job || !IsConsoleJob(*job)) return TaskSchedulerRefresh();  // gone meanwhile, or no longer the console's
  model_->SetRow(row, TaskRowOf(jobs_, *job, hooks_.now(), hooks_.zone));
}

void TTaskSchedulerForm::UpdateActions() {
  const std::vector<int> rows = SelectedRows();
  // Properties needs exactly one selected row; Run and Delete need at least one. In both cases the
  // first selected row must not be running.
  const bool runnable = !rows.empty() && model_->At(rows.front()).status != kRunning;
  acProperties_->setEnabled(rows.size() == 1 && runnable);
  acRun_->setEnabled(runnable);
  acDelete_->setEnabled(runnable);
}

void TTaskSchedulerForm::acNewExecute() {
  // Without a newTask hook the action only warns and changes nothing.
  if (!hooks_.newTask) {
    prompts_.ShowWarning(this, QStringLiteral("New tasks are made by the task wizard, which this build of the console does not include."));
    return;
  }
  // The list is refreshed only when the hook reports a new task.
  if (hooks_.newTask(this)) TaskSchedulerRefresh();
}

void TTaskSchedulerForm::acRunExecute() {
  // Each selected job gets its own runner process, started with "--folder <program folder> --run
  // <job name>".
  const QString runner = QDir(programFolder_).filePath(QStringLiteral("jobrunner"));
  // The first job that cannot start ends the loop (its error reaches the user); those already
  // started go on.
  for (int row : SelectedRows()) {
    const QString name = model_->At(row).job.name;
    // Refused here as the runner would refuse it, so the user sees why instead of nothing.
    const std::optional<scheduler::ScheduledJob> job = jobs_.Find(name);
    if (!job) throw std::runtime_error(QStringLiteral("The task \"%1\" no longer exists; Refresh the list").arg(name).toStdString());
    if (const QString refusal = scheduler::DemandRunRefusal(*job); !refusal.isEmpty()) throw std::runtime_error(refusal.toStdString());
    // A throw from the start hook ends the loop the same way a refusal does.
    hooks_.start(runner, {QStringLiteral("--folder"), programFolder_, QStringLiteral("--run"), name});
  }
}

void TTaskSchedulerForm::acDeleteExecute() {
  // Declining the confirmation changes nothing.
  if (!prompts_.Confirm(this, QStringLiteral("Are you sure you want to delete the selected task(s)?"))) return;
  const std::vector<int> rows = SelectedRows();
  QStringList failures;
  // Reverse order keeps the indices still to be handled valid, since RemoveRow shifts later rows
  // up. Example: with rows 1 and 3 selected, row 3 goes first, then row 1.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const QString name = model_->At(*it).job.name;
    // The job goes first: rows left without a job are never mailed, a job left without rows
    // would start the engine for nothing.
    try {
      jobs_.Remove(name);
    } catch (const scheduler::SchedulerError& e) {
      failures << QStringLiteral("The task \"%1\" was not deleted: %2").arg(name, e.message());
      // A job that could not be removed keeps both its store rows and its list row.
      continue;
    }
    try {
      DeleteTask(dm_, name);
    } catch (const std::exception& e) {
      failures << QStringLiteral("The task \"%1\" was deleted, but not its rows in Task.DBF and TaskReports.DBF: %2")
                      .arg(name, QString::fromStdString(e.what()));
    }
    // The list row goes once the job is gone, even when its store rows could not be deleted.
    model_->RemoveRow(*it);
  }
  // Failures are collected and shown together after the loop, so one failure does not stop the
  // remaining deletions.
  if (!failures.isEmpty()) prompts_.ShowError(this, kCaption, failures.join(QLatin1Char('\n')));
}

void TTaskSchedulerForm::acPropertiesExecute() {
  const std::vector<int> rows = SelectedRows();
  // The action is enabled only for a single row, and this check also covers direct calls.
  if (rows.size() != 1) return;
  const int row = rows.front();
  // A true result re-reads only this row; a false one rebuilds the whole list.
  if (ShowTaskProperties(dm_, jobs_, prompts_, model_->At(row).job.name, hooks_.now(), this)) {
    FillTaskRow(row);
  } else {
    TaskSchedulerRefresh();
  }
}

}  // namespace orv::console
