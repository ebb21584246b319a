// The task list as a user drives it: what it lists, Run, Delete, Properties and New Task.
#include "console/tasks/ui/task_list_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTreeView>
#include <unistd.h>

#include "console/tasks/ui/task_list_model.h"
#include "console/tasks/ui/task_properties_dialog.h"
#include "console/tasks/ui/task_settings_page.h"
#include "console/tasks/ui/tests/task_windows_fixture.h"
#include "fileio/file_lock.h"
#include "framework/message_dialogs.h"
#include "scheduler/runner.h"
#include "scheduler/schedule.h"

namespace orv::console::testing {
namespace {

using scheduler::ScheduledJob;

// Fixture for the task list window. Every window it opens gets a fixed clock and records what it
// would start. The helpers read the window's rows back as text, so each test compares what a user
// would see.
class TaskListTest : public TaskWindowsTest {
 protected:
  // The window with the starter recorded instead of run.
  std::unique_ptr<TTaskSchedulerForm> Open(TaskListHooks hooks = {}) {
    // A test that supplies its own start hook keeps it. Otherwise each start is recorded in
    // started_ as program plus arguments, and no process is launched.
    if (!hooks.start) hooks.start = [this](const QString& program, const QStringList& args) { started_.push_back({program, args}); };
    // The clock is always replaced, even when the test passes hooks, so next-run and last-run
    // texts depend only on now_.
    hooks.now = [this] { return now_; };
    // prompts_ collects every warning, error, question and modal title the window would show.
    // Tests assert on those lists instead of on real message boxes.
    return std::make_unique<TTaskSchedulerForm>(dm(), folder(), prompts_, std::move(hooks));
  }
  // The texts of row `row`, column by column.
  static QStringList RowTexts(const TTaskSchedulerForm& w, int row) {
    QStringList out;
    // Reads the display role of each column from 0 to ColumnCount-1, so each entry is exactly the
    // cell text.
    for (int c = 0; c < TaskListModel::ColumnCount; ++c) out << w.model().index(row, c).data().toString();
    return out;
  }
  // Linear scan comparing job names exactly. It returns -1 when no row has the name, which tests
  // use to check that a deleted row is gone.
  int RowOf(const TTaskSchedulerForm& w, const QString& name) {
    for (int r = 0; r < w.model().rowCount(); ++r)
      if (w.model().At(r).job.name == name) return r;
    return -1;
  }
  // The default locale's short date, one space, then the long time format. This is the text the
  // run-time columns are expected to equal.
  static QString Local(QDate d, QTime t) {
    const QLocale l;
    return l.toString(d, QLocale::ShortFormat) + QLatin1Char(' ') + l.toString(t, QLocale::LongFormat);
  }

  // The lines the console's error box shows `text` in, as its label lays them out.
  static QStringList MessageBoxLines(const QString& text) {
    // Builds the same dialog the console uses for errors, without a parent. adjustSize gives the
    // label its final width before the text is measured.
    const std::unique_ptr<QMessageBox> box = framework::CreateBiDiMessageDialog(text, QMessageBox::Critical, QMessageBox::Ok, nullptr);
    box->adjustSize();
    // Looks the label up by Qt's internal object name. If it is not found, the empty list makes
    // the caller's contains() check fail instead of crashing.
    const QLabel* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return {};
    QTextDocument document;
    document.setDefaultFont(label->font());
    // Picks rich or plain text the way QLabel's automatic format does, so the document wraps the
    // same content the label shows.
    if (Qt::mightBeRichText(label->text()))
      document.setHtml(label->text());
    else
      document.setPlainText(label->text());
    // The wrap width is the label's content width. Lines therefore break exactly where the label
    // would break them.
    document.setTextWidth(label->contentsRect().width());
    document.documentLayout()->documentSize();  // lays the text out
    QStringList lines;
    // Each block is one paragraph, and its layout is split into lines. Trimming drops the blank
    // left at a wrap point, so a path that stands alone on a line compares equal to the path.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
      for (int i = 0; i < block.layout()->lineCount(); ++i) {
        const QTextLine line = block.layout()->lineAt(i);
        lines << block.text().mid(line.textStart(), line.textLength()).trimmed();
      }
    return lines;
  }

  // One entry per start, in the order the window made them.
  std::vector<std::pair<QString, QStringList>> started_;
};

// Only jobs whose creator is the console's are listed. A creator differing only in letter case
// still counts, while one with an extra character does not.
TEST_F(TaskListTest, ListsOnlyTheConsolesJobsWithStatusScheduleAndRunTimes) {
  const scheduler::Trigger tomorrowAtNine = Daily(QDate(2026, 12, 15), 9);
  WizardTask(QStringLiteral("Weekly Report"), tomorrowAtNine);
  ScheduledJob shouting = MailingJob(QStringLiteral("shouting"), folder(), QString(), Daily(QDate(2026, 12, 1), 8));
  shouting.creator = QStringLiteral("KORVANE");
  // Clearing the Enabled bit is what makes this row show "Disabled" and "Never" for its next run.
  shouting.flags &= ~scheduler::FlagBit(scheduler::TTaskVistaFlag::Enabled);
  jobs_.Save(shouting);
  ScheduledJob foreign = MailingJob(QStringLiteral("foreign"), folder(), QString(), tomorrowAtNine);
  foreign.creator = QStringLiteral("Korvane2");
  jobs_.Save(foreign);
  // A last run with exit status 0 and no message keeps the status "Ready" and fills the Last Run
  // Time column.
  jobs_.SetState(QStringLiteral("Weekly Report"), {QDateTime(QDate(2026, 12, 13), QTime(9, 0, 5)), 0, QString()});
  // A damaged job file is named, and hides none of the others.
  QFile damaged(QDir(jobs_.path()).filePath(QStringLiteral("broken.job")));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("{not json");
  damaged.close();

  auto w = Open();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Task Scheduler"));
  EXPECT_TRUE(w->pnlTarget()->text().startsWith(QStringLiteral(" Scheduled tasks on ")));
  // Two rows: the foreign job is left out, and the unreadable file is neither listed nor stops the
  // rest from loading.
  ASSERT_EQ(w->model().rowCount(), 2);
  QStringList headers;
  for (int c = 0; c < TaskListModel::ColumnCount; ++c) headers << w->model().headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{"Name", "Status", "Schedule", "Next Run Time", "Last Run Time", "Creator"}));
  EXPECT_EQ(RowTexts(*w, RowOf(*w, QStringLiteral("Weekly Report"))),
            (QStringList{"Weekly Report", "Ready", scheduler::TriggerString(tomorrowAtNine), Local(QDate(2026, 12, 15), QTime(9, 0)),
                         Local(QDate(2026, 12, 13), QTime(9, 0, 5)), "Korvane"}));
  EXPECT_EQ(RowTexts(*w, RowOf(*w, QStringLiteral("shouting"))),
            (QStringList{"shouting", "Disabled", scheduler::TriggerString(shouting.triggers[0]), "Never", "Never", "KORVANE"}));
  // Exactly one warning for the whole load, naming the damaged file.
  ASSERT_EQ(prompts_.warnings.size(), 1);
  EXPECT_TRUE(prompts_.warnings[0].contains(QStringLiteral("broken.job"))) << prompts_.warnings[0].toStdString();
}

// A last run counts as failed either when it has a nonzero exit status or when it carries a
// message, even with no exit status. A run with no status and no message is still running and
// stays "Ready". "Disabled" outranks "Failed" in the cell, but the reason still shows in the
// tooltip.
TEST_F(TaskListTest, ALastRunThatFailedShowsFailedWithItsReason) {
  const QDateTime ran(QDate(2026, 12, 14), QTime(9, 0, 5));
  const struct {
    const char* name;
    std::optional<scheduler::JobState> state;
    bool enabled;
    const char* status;
    const char* tip;  // "" = no reason to show
  } cases[] = {
      {"never ran", std::nullopt, true, "Ready", ""},
      {"sent", scheduler::JobState{ran, 0, QString()}, true, "Ready", ""},
      {"still running", scheduler::JobState{ran, std::nullopt, QString()}, true, "Ready", ""},
      {"bad address", scheduler::JobState{ran, 1, QStringLiteral("recipient ID 3 (\"Carol\") address is no address")}, true,
       "Failed", "The last run failed: recipient ID 3 (\"Carol\") address is no address"},
      {"said nothing", scheduler::JobState{ran, 3, QString()}, true, "Failed", "The last run failed: ended with exit status 3"},
      {"refused", scheduler::JobState{ran, std::nullopt, QStringLiteral("not on the allow-list")}, true, "Failed",
       "The last run failed: not on the allow-list"},
      {"off and failed", scheduler::JobState{ran, 1, QStringLiteral("no group")}, false, "Disabled", "The last run failed: no group"},
  };
  // All jobs are made before the window opens, so one load sees them all. A job is saved again
  // only when the case disables it.
  for (const auto& c : cases) {
    ScheduledJob job = WizardTask(QLatin1String(c.name), Daily(QDate(2026, 12, 15), 9));
    if (!c.enabled) {
      job.flags &= ~scheduler::FlagBit(scheduler::TTaskVistaFlag::Enabled);
      jobs_.Save(job);
    }
    // Cases without a state never ran, so their Last Run Time reads "Never".
    if (c.state) jobs_.SetState(job.name, *c.state);
  }
  auto w = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int row = RowOf(*w, QLatin1String(c.name));
    ASSERT_GE(row, 0);
    const QModelIndex status = w->model().index(row, TaskListModel::Status);
    EXPECT_EQ(status.data().toString(), QLatin1String(c.status));
    // Without a failure the tooltip repeats the cell, as every cell's does.
    EXPECT_EQ(status.data(Qt::ToolTipRole).toString(), *c.tip ? QString::fromUtf8(c.tip) : QLatin1String(c.status));
    // Any recorded state shows its run time, whether the run succeeded, failed or is still
    // running.
    EXPECT_EQ(w->model().index(row, TaskListModel::LastRunTime).data().toString(),
              c.state ? Local(ran.date(), ran.time()) : QStringLiteral("Never"));
  }
}

TEST_F(TaskListTest, RunRefusesADisabledTaskInTheErrorBox) {
  ScheduledJob job = WizardTask(QStringLiteral("switched off"), Daily(QDate(2026, 12, 15), 9));
  job.flags &= ~scheduler::FlagBit(scheduler::TTaskVistaFlag::Enabled);
  jobs_.Save(job);
  WizardTask(QStringLiteral("on"), Daily(QDate(2026, 12, 15), 9));
  auto w = Open();
  w->SelectRows({RowOf(*w, QStringLiteral("on")), RowOf(*w, QStringLiteral("switched off"))});
  // Run stays enabled with a disabled job in the selection. The refusal comes only when the loop
  // reaches that job.
  ASSERT_TRUE(w->acRun()->isEnabled());
  w->acRun()->trigger();
  // "on" comes first in the list and starts; the disabled one ends the loop with the reason.
  ASSERT_EQ(started_.size(), 1u);
  // The job name is the last argument the runner gets.
  EXPECT_EQ(started_[0].second.last(), QStringLiteral("on"));
  ASSERT_EQ(prompts_.errors.size(), 1);
  // The error text is exactly the scheduler's DemandRunRefusal for the job, shown unchanged.
  EXPECT_EQ(prompts_.errors[0], scheduler::DemandRunRefusal(job));
  EXPECT_TRUE(prompts_.errors[0].contains(QStringLiteral("\"switched off\" is disabled"))) << prompts_.errors[0].toStdString();
}

TEST_F(TaskListTest, ActionsFollowTheSelectionAndARunningJob) {
  WizardTask(QStringLiteral("alpha"), Daily(QDate(2026, 12, 15), 9));
  WizardTask(QStringLiteral("beta"), Daily(QDate(2026, 12, 15), 9));
  // beta is running: its lock is held (by another open of the lock file, as the runner holds it).
  std::optional<fileio::FileLock> running = fileio::FileLock::TryLock(jobs_.LockFile(QStringLiteral("beta")));
  // The lock lives in `running` until the test ends. Releasing it earlier would turn beta's status
  // back to "Ready".
  ASSERT_TRUE(running);
  auto w = Open();
  const int alpha = RowOf(*w, QStringLiteral("alpha")), beta = RowOf(*w, QStringLiteral("beta"));
  EXPECT_EQ(w->model().index(beta, TaskListModel::Status).data().toString(), QStringLiteral("Running"));
  // With both rows selected, Run and Delete are enabled exactly when the ready alpha is the
  // earlier row, so they follow the first selected row. Properties needs exactly one ready row.
  const struct {
    const char* what;
    std::vector<int> rows;
    bool properties, runAndDelete;
    QMenu* menu;
  } cases[] = {
      {"nothing selected", {}, false, false, w->popView()},
      {"one ready job", {alpha}, true, true, w->popSelected()},
      {"the running job", {beta}, false, false, w->popSelected()},
      {"both, the ready one first", {std::min(alpha, beta), std::max(alpha, beta)}, false, alpha < beta, w->popSelected()},
  };
  for (const auto& c : cases) {
    w->SelectRows(c.rows);
    EXPECT_EQ(w->acProperties()->isEnabled(), c.properties) << c.what;
    EXPECT_EQ(w->acRun()->isEnabled(), c.runAndDelete) << c.what;
    EXPECT_EQ(w->acDelete()->isEnabled(), c.runAndDelete) << c.what;
    // The view menu pops up with no selection, and the selection menu pops up otherwise.
    EXPECT_EQ(w->ContextMenu(), c.menu) << c.what;
  }
}

// The runner is folder()/jobrunner. It gets "--folder", the folder, "--run" and the name, and the
// name stays one argument even with a space in it.
TEST_F(TaskListTest, RunStartsTheJobRunnerWithEachNameAsOneArgument) {
  WizardTask(QStringLiteral("Weekly Report"), Daily(QDate(2026, 12, 15), 9));
  WizardTask(QStringLiteral("daily"), Daily(QDate(2026, 12, 15), 9));
  auto w = Open();
  w->SelectRows({0, 1});
  w->acRun()->trigger();
  const QString runner = QDir(folder()).filePath(QStringLiteral("jobrunner"));
  ASSERT_EQ(started_.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(started_[i].first, runner);
    // Starts happen in row order, one per selected row.
    EXPECT_EQ(started_[i].second, (QStringList{"--folder", folder(), "--run", w->model().At(i).job.name}));
  }
  EXPECT_TRUE(prompts_.errors.isEmpty());

  // The first job that cannot start ends the loop, and the user is told why.
  started_.clear();
  // A second window whose start throws. One call proves the second job was never tried, and the
  // exception's text becomes the error verbatim.
  int calls = 0;
  TaskListHooks failing;
  failing.start = [&calls](const QString&, const QStringList&) {
    ++calls;
    throw std::runtime_error("no runner here");
  };
  auto f = Open(std::move(failing));
  f->SelectRows({0, 1});
  f->acRun()->trigger();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(prompts_.errors, QStringList{"no runner here"});
}

TEST_F(TaskListTest, RunThroughTheRealJobRunnerReachesTheEngineWithTheWholeName) {
  // A stand-in mail engine where the installation's zintrel lies (the allow-list's default)
  // writes the arguments it got, one per line.
  const QString engine = QDir(folder()).filePath(QStringLiteral("zintrel"));
  const QString out = QDir(folder()).filePath(QStringLiteral("engine-args.txt"));
  QFile script(engine);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The script writes to a temporary file and then renames it. The file appears only when
  // complete, which the existence poll below depends on.
  script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(out).toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Links the built runner into the path the window starts, so the real runner runs between the
  // window and the script.
  ASSERT_TRUE(QFile::link(QStringLiteral(JOBRUNNER_PROGRAM), QDir(folder()).filePath(QStringLiteral("jobrunner"))));
  WizardTask(QStringLiteral("Weekly Report"), Daily(QDate(2026, 12, 15), 9));

  TaskListHooks hooks;
  int starts = 0;
  // Counts the processes started: a refusal throws before any is.
  hooks.start = [&starts, start = DetachedStarter(jobs_.path())](const QString& program, const QStringList& args) {
    start(program, args);
    ++starts;
  };
  auto w = Open(std::move(hooks));
  w->SelectRows({0});
  w->acRun()->trigger();
  // As root the runner refuses before any process starts, so this branch checks the error and its
  // layout instead of the engine's output.
  if (::geteuid() == 0) {
    // The runner never runs jobs as root: the console says so instead of starting it.
    ASSERT_EQ(prompts_.errors.size(), 1);
    EXPECT_TRUE(prompts_.errors[0].contains(QStringLiteral("does not run as root"))) << prompts_.errors[0].toStdString();
    // In the error box the jobs folder stands whole on a line, never broken at a slash.
    EXPECT_TRUE(MessageBoxLines(prompts_.errors[0]).contains(jobs_.path())) << MessageBoxLines(prompts_.errors[0]).join(u'|').toStdString();
    EXPECT_EQ(starts, 0) << "the runner was started all the same";
    return;
  }
  ASSERT_TRUE(prompts_.errors.isEmpty()) << prompts_.errors.join(QLatin1Char('\n')).toStdString();
  QElapsedTimer waited;
  waited.start();
  while (!QFile::exists(out) && waited.elapsed() < 60000) QThread::msleep(50);
  QFile args(out);
  ASSERT_TRUE(args.open(QIODevice::ReadOnly)) << "the engine did not run";
  // One line means exactly one argument: the whole "/TaskName=..." text with its space intact.
  // None of the runner's own options are passed on to the engine.
  EXPECT_EQ(QString::fromUtf8(args.readAll()), QStringLiteral("/TaskName=Weekly Report\n"));
}

// Runs the same scenario twice, answering No and then Yes, and cleans up after each pass.
TEST_F(TaskListTest, DeleteAsksThenRemovesTheJobAndEveryRowOfTheTask) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "answered Yes" : "answered No");
    WizardTask(QStringLiteral("Weekly Report"), Daily(QDate(2026, 12, 15), 9));
    WizardTask(QStringLiteral("kept"), Daily(QDate(2026, 12, 15), 9), {{3, QStringLiteral("Refunds")}});
    // A second row of the same name, as an older console could leave it.
    store::testing::PlantRow(store_.Kq("Task.DBF"), {{"ID", 90}, {"TASKNAME", QStringLiteral("weekly report")}, {"RECGROUPID", 1}, {"EXPORTTYPE", 0}});
    store::testing::PlantRow(store_.Kq("TaskReports.DBF"), {{"TASKID", 90}, {"FILTERID", 2}, {"FILTERNAME", QStringLiteral("Items")}});
    // Task rows store the name in lower case, as TaskRows shows, so the planted row and the
    // wizard's row both belong to "Weekly Report".
    prompts_.confirmAnswer = yes;
    prompts_.questions.clear();
    auto w = Open();
    const QByteArray keptJob = JobBytes(QStringLiteral("kept"));
    const QStringList keptReports = {QStringLiteral("%1|3|Refunds").arg(FindTasks(dm(), QStringLiteral("kept")).at(0).id)};
    w->SelectRows({RowOf(*w, QStringLiteral("Weekly Report"))});
    w->acDelete()->trigger();
    // A single confirmation is asked, whatever is selected.
    EXPECT_EQ(prompts_.questions, QStringList{"Are you sure you want to delete the selected task(s)?"});
    EXPECT_EQ(jobs_.Find(QStringLiteral("Weekly Report")).has_value(), !yes);
    EXPECT_EQ(RowOf(*w, QStringLiteral("Weekly Report")) >= 0, !yes);
    const QStringList tasks = TaskRows();
    EXPECT_EQ(tasks.filter(QStringLiteral("weekly report|")).size(), yes ? 0 : 2);
    EXPECT_EQ(tasks.filter(QStringLiteral("kept|")).size(), 1);
    if (yes) EXPECT_EQ(TaskReportRows(), keptReports);
    else EXPECT_EQ(TaskReportRows().size(), 4);
    // Deleting one task leaves another job's file byte for byte as it was.
    EXPECT_EQ(JobBytes(QStringLiteral("kept")), keptJob);
    EXPECT_TRUE(prompts_.errors.isEmpty());
    // Start the next case from nothing.
    if (!yes) {
      // After No the task still exists, so it is removed here before the Yes pass recreates it.
      jobs_.Remove(QStringLiteral("Weekly Report"));
      DeleteTask(dm(), QStringLiteral("Weekly Report"));
    }
    jobs_.Remove(QStringLiteral("kept"));
    DeleteTask(dm(), QStringLiteral("kept"));
  }
}

TEST_F(TaskListTest, DeleteFailuresAreReportedAndTheRowStays) {
  WizardTask(QStringLiteral("gone"), Daily(QDate(2026, 12, 15), 9));
  WizardTask(QStringLiteral("stays"), Daily(QDate(2026, 12, 15), 9));
  auto w = Open();
  prompts_.confirmAnswer = true;
  // Removed behind the window's back: the job cannot be deleted again.
  jobs_.Remove(QStringLiteral("gone"));
  w->SelectRows({RowOf(*w, QStringLiteral("gone"))});
  w->acDelete()->trigger();
  ASSERT_EQ(prompts_.errors.size(), 1);
  // Deleting the job failed, so the row stays in the list and its task rows are not touched.
  EXPECT_TRUE(prompts_.errors[0].startsWith(QStringLiteral("The task \"gone\" was not deleted"))) << prompts_.errors[0].toStdString();
  EXPECT_GE(RowOf(*w, QStringLiteral("gone")), 0);
  EXPECT_EQ(TaskRows().filter(QStringLiteral("gone|")).size(), 1);  // its rows wait for its job

  // Task.DBF unreadable: the job goes, and the user learns its rows did not.
  QFile table(QString::fromStdString(store_.Kq("Task.DBF").string()));
  ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
  table.write("not a table");
  table.close();
  w->SelectRows({RowOf(*w, QStringLiteral("stays"))});
  w->acDelete()->trigger();
  ASSERT_EQ(prompts_.errors.size(), 2);
  EXPECT_TRUE(prompts_.errors[1].startsWith(QStringLiteral("The task \"stays\" was deleted, but not its rows"))) << prompts_.errors[1].toStdString();
  EXPECT_FALSE(jobs_.Find(QStringLiteral("stays")).has_value());
  // The job is gone, so its row leaves the list even though its task rows could not be removed.
  EXPECT_LT(RowOf(*w, QStringLiteral("stays")), 0);
}

TEST_F(TaskListTest, PropertiesOkUpdatesTheRowAndCancelReloadsTheList) {
  WizardTask(QStringLiteral("Weekly Report"), Daily(QDate(2026, 12, 15), 9));
  auto w = Open();
  // Made elsewhere while the list shows: only a reload brings it.
  WizardTask(QStringLiteral("later"), Daily(QDate(2026, 12, 15), 9));
  w->SelectRows({0});
  // Stands in for running the dialog modally and acts as the user. The Enabled box is ticked for a
  // wizard job, so one click unticks it.
  prompts_.onModal = [](QDialog& d) {
    auto& dialog = dynamic_cast<TPropsDlg&>(d);
    // Disable the job on the Settings page, then OK.
    dialog.TabSheet3->ListVistaFlags[static_cast<int>(scheduler::TTaskVistaFlag::Enabled)]->click();
    dialog.btnOk->click();
    return d.result();
  };
  w->acProperties()->trigger();
  ASSERT_TRUE(prompts_.errors.isEmpty()) << prompts_.errors.join(QLatin1Char('\n')).toStdString();
  // OK updates only the edited row and does not reload. The job made after opening is still not
  // listed.
  EXPECT_EQ(w->model().rowCount(), 1);
  EXPECT_EQ(w->model().index(0, TaskListModel::Status).data().toString(), QStringLiteral("Disabled"));
  EXPECT_EQ(w->model().index(0, TaskListModel::NextRunTime).data().toString(), QStringLiteral("Never"));

  // Cancel closes the dialog without saving and reloads the whole list, which brings in "later".
  prompts_.onModal = [](QDialog& d) { return d.reject(), d.result(); };
  w->SelectRows({0});
  w->acProperties()->trigger();
  EXPECT_EQ(w->model().rowCount(), 2);
  EXPECT_EQ(prompts_.modalTitles, (QStringList{"Weekly Report Properties", "Weekly Report Properties"}));
}

TEST_F(TaskListTest, NewTaskOpensTheWizardOrSaysItIsMissing) {
  // With no newTask hook, New Task only warns that the wizard cannot be found.
  auto without = Open();
  without->acNew()->trigger();
  ASSERT_EQ(prompts_.warnings.size(), 1);
  EXPECT_TRUE(prompts_.warnings[0].contains(QStringLiteral("wizard")));

  TaskListHooks hooks;
  QWidget* shownOver = nullptr;
  // The hook gets the window as the wizard's parent. Returning true makes the window reload and
  // list the job the hook made.
  hooks.newTask = [&](QWidget* parent) {
    shownOver = parent;
    WizardTask(QStringLiteral("made by the wizard"), Daily(QDate(2026, 12, 15), 9));
    return true;
  };
  auto with = Open(std::move(hooks));
  EXPECT_EQ(with->model().rowCount(), 0);
  with->acNew()->trigger();
  EXPECT_EQ(shownOver, with.get());
  ASSERT_EQ(with->model().rowCount(), 1);
  EXPECT_EQ(with->model().At(0).job.name, QStringLiteral("made by the wizard"));
}

}  // namespace
}  // namespace orv::console::testing
