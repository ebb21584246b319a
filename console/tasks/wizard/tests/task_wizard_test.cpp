// The new-task wizard walked page by page as a user walks it; what it saved read back from the
// job folder and, by python3-dbfread, from the task tables.
#include "console/tasks/wizard/task_wizard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimeEdit>
#include <fstream>
#include <map>

#include "console/tasks/wizard/tests/wizard_user.h"
#include "framework/application_events.h"
#include "scheduler/job_folder.h"
#include "scheduler/schedule.h"
#include "store/common.h"
#include "store/data_store.h"
#include "store/dm_zr.h"
#include "store/settings.h"
#include "store/tests/store_fixture.h"
#include "testsupport/fake_prompts.h"
#include "testsupport/readers.h"
#include "testsupport/temp_folder.h"

namespace orv::console::testing {
namespace {

using scheduler::Trigger;
using scheduler::TriggerDetails;
using scheduler::TTriggerType;

// A fixed clock for every wizard here. Its date, a Monday, is the "today" that the weekly and
// monthly cases expect as their begin date when the user leaves that date alone.
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 41, 27));

// An installation folder with its own tables prepared, two saved filters ("Sales" 3, "Items"
// 7) and two recipient groups ("Managers" 1, "Cooks" 2), and the wizard's surroundings over it.
class WizardDesk {
 public:
  // Members are built in declaration order: dir, state, dm, prompts, events, then env. So the
  // folder exists before dm opens it, and prompts exists before events takes it.
  WizardDesk() : dm(dir.qpath(), state, store::Settings{}), events(prompts) {
    // The data store is prepared first, then the rows below are planted in its tables.
    store::PrepareDataStore(dm, dir.qpath());
    using store::testing::PlantRow;
    // The filter IDs 3 and 7 come back in TaskReports rows as FILTERID, as in "1|3|Sales".
    PlantRow(Kq("FilterMaster.DBF"), {{"ID", 3}, {"FilterName", QStringLiteral("Sales")}, {"ReportKey", 1}});
    PlantRow(Kq("FilterMaster.DBF"), {{"ID", 7}, {"FilterName", QStringLiteral("Items")}, {"ReportKey", 32}});
    // The group IDs come back as RECGROUPID in Task rows: "Managers" gives 1 and "Cooks" gives 2.
    PlantRow(Kq("RecipientGroups.DBF"), {{"ID", 1}, {"NAME", QStringLiteral("Managers")}, {"GUsers", 2}, {"ACTIVE", true}});
    PlantRow(Kq("RecipientGroups.DBF"), {{"ID", 2}, {"NAME", QStringLiteral("Cooks")}, {"GUsers", 4}, {"ACTIVE", true}});
  }

  std::filesystem::path Kq(const std::string& file) const { return dir.path() / "KQDB" / file; }
  // Each row comes back as its fields joined by '|', in the order of the column list, e.g.
  // "1|weekly|1|1|c" for ID, TASKNAME, RECGROUPID, EXPORTTYPE, COMMENT.
  std::vector<std::string> Tasks() const { return testsupport::ReadDbfRows(Kq("Task.DBF"), "ID,TASKNAME,RECGROUPID,EXPORTTYPE,COMMENT"); }
  std::vector<std::string> TaskReports() const { return testsupport::ReadDbfRows(Kq("TaskReports.DBF"), "TASKID,FILTERID,FILTERNAME"); }
  // The installation's job folder, where the wizard's Finish writes the scheduled job.
  scheduler::JobFolder Jobs() const { return scheduler::JobFolder::OfInstallation(dir.qpath()); }

  // Opens the wizard; `user` plays it (its return value is ignored: the wizard says whether it
  // saved). Returns RunNewTaskWizard's answer.
  bool Run(const std::function<void(TNewTaskWizard&)>& user) {
    // RunNewTaskWizard shows the wizard through the prompts' ExecModal. The hook must be set first
    // so that `user` drives the dialog instead of a real modal loop.
    prompts.onModal = PlayWizard(user);
    return RunNewTaskWizard(env, nullptr);
  }

  testsupport::TempFolder dir;
  store::Common state;
  store::TdmZR dm;
  testsupport::FakePrompts prompts;
  framework::TOVApplicationEvents events;
  // Not an administrator, so the highest-privileges box is unavailable unless a test changes this
  // before Run. The title is what the start page names.
  TaskWizardEnv env{dm, events, dir.qpath(), QStringLiteral("Orvenstar Reports"), false, [] { return kNow; }};
};

// Builds the trigger a case expects. Details that are not given stay at their defaults, as for a
// one-time trigger.
Trigger Made(TTriggerType type, QDate begin, QTime start, TriggerDetails details = {}) {
  Trigger t;
  t.type = type;
  t.beginDate = begin;
  t.startTime = start;
  t.details = details;
  return t;
}

TEST(TaskWizard, EachScheduleKindIsSavedAsTheJobAndItsRows) {
  const QDate today = kNow.date();
  const struct {
    const char* what;
    WizardAnswers answers;
    Trigger trigger;
    // A fresh desk per case means the task ID is always 1, so the expected row leaves it out.
    const char* taskRow;  // without the ID (1)
    std::vector<std::string> reportRows;
  } cases[] = {
      {"daily every third day, a name with two blanks",
       {.name = QStringLiteral("Weekly  Sales"), .filters = {QStringLiteral("Sales"), QStringLiteral("Items")},
        .group = QStringLiteral("Managers"), .exportType = 1, .comment = QStringLiteral("Last week's sales"),
        .schedule = QStringLiteral("Daily"),
        .details =
            [](TriggerPanelsWidget& p) {
              // rbEvery with an interval of 3 gives daysInterval 3. The start date set here, not
              // today, becomes beginDate.
              p.dtStartTimeDaily()->setTime(QTime(7, 30));
              p.rbEvery()->click();
              p.seIntervalDaily()->setValue(3);
              p.dtStartDateDaily()->setDate(QDate(2026, 12, 20));
            }},
       Made(TTriggerType::ttDaily, QDate(2026, 12, 20), QTime(7, 30), {.daysInterval = 3}),
       "weekly  sales|1|1|Last week's sales",
       {"1|3|Sales", "1|7|Items"}},
      {"once, capitals in the name",
       {.name = QStringLiteral("Christmas Eve"), .filters = {QStringLiteral("Items")}, .group = QStringLiteral("Cooks"),
        .exportType = 0, .comment = QStringLiteral("Menu mix"), .schedule = QStringLiteral("One time only"),
        .details =
            [](TriggerPanelsWidget& p) {
              // Only the date and time are set for a one-time trigger; its details stay empty.
              p.dtStartTimeOnce()->setTime(QTime(18, 0));
              p.dtStartDateOnce()->setDate(QDate(2026, 12, 24));
            }},
       Made(TTriggerType::ttOnce, QDate(2026, 12, 24), QTime(18, 0)),
       "christmas eve|2|0|Menu mix",
       {"1|7|Items"}},
      {"weekly on Mondays and Fridays of every second week",
       {.name = QStringLiteral("weekly"), .filters = {QStringLiteral("Sales")}, .group = QStringLiteral("Managers"),
        .comment = QStringLiteral("memComments"), .schedule = QStringLiteral("Weekly"),
        .details =
            [](TriggerPanelsWidget& p) {
              // The begin date is not touched, so it stays today. Day box 2 (Monday) and day box
              // 32 (Friday) give daysOfTheWeek 2 | 32 = 34.
              p.dtStartTimeWeekly()->setTime(QTime(8, 15));
              p.seWeekInterval()->setValue(2);
              p.dayBox(2)->click();
              p.dayBox(32)->click();
            }},
       Made(TTriggerType::ttWeekly, today, QTime(8, 15), {.weeksInterval = 2, .daysOfTheWeek = 2 | 32}),
       "weekly|1|1|memComments",
       {"1|3|Sales"}},
      {"monthly on the 1st and 15th of January and July",
       {.name = QStringLiteral("half months"), .filters = {QStringLiteral("Sales")}, .group = QStringLiteral("Managers"),
        .comment = QStringLiteral("c"), .schedule = QStringLiteral("Monthly"),
        .details =
            [](TriggerPanelsWidget& p) {
              // Day bit n-1 stands for day n of the month: the 1st is already ticked, and item 14
              // (the 15th) adds 1 << 14, so days = 1 + 16384. Month boxes 0 and 6 give January 1
              // and July 64.
              p.dtStartTimeMonthly()->setTime(QTime(5, 0));
              p.seMonthDays()->item(14)->setCheckState(Qt::Checked);  // the 1st is ticked from the start
              p.monthBoxes()[0]->click();
              p.monthBoxes()[6]->click();
            }},
       Made(TTriggerType::ttMonthlyDate, today, QTime(5, 0), {.days = 1u | (1u << 14), .months = 1 | 64}),
       "half months|1|1|c",
       {"1|3|Sales"}},
      {"monthly on the second and last Friday of every month",
       {.name = QStringLiteral("fridays"), .filters = {QStringLiteral("Items")}, .group = QStringLiteral("Cooks"),
        .comment = QStringLiteral("c"), .schedule = QStringLiteral("Monthly"),
        .details =
            [](TriggerPanelsWidget& p) {
              // Week items 1 and 4 give whichWeeks 2 | 16, the second and last weeks. Day item 5
              // gives Friday, 32. Clicking all twelve month boxes, which start unticked, gives
              // 0xFFF.
              p.dtStartTimeMonthly()->setTime(QTime(22, 0));
              p.rbMonthlyDow()->click();
              p.cbWhichWeeks()->item(1)->setCheckState(Qt::Checked);
              p.cbWhichWeeks()->item(4)->setCheckState(Qt::Checked);
              p.cbDaysOfTheWeeks()->item(5)->setCheckState(Qt::Checked);
              for (QCheckBox* month : p.monthBoxes()) month->click();
            }},
       Made(TTriggerType::ttMonthlyDow, today, QTime(22, 0), {.daysOfTheWeek = 32, .months = 0xFFF, .whichWeeks = 2 | 16}),
       "fridays|2|1|c",
       {"1|7|Items"}},
  };
  // A new desk per case keeps the job folder and tables empty, so one case's task cannot be
  // replaced by, or counted with, another's.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WizardDesk desk;
    QString result, nextTime;
    // The labels are read inside the callback, while the Finish page is still showing its result.
    const bool saved = desk.Run([&](TNewTaskWizard& w) {
      ASSERT_TRUE(WalkToFinishPage(w, c.answers));
      result = w.lblTaskResult()->text();
      nextTime = w.lblTaskNextTime()->text();
      // On the Finish page the Next button carries the Finish caption, and its click saves.
      EXPECT_EQ(w.btnNext()->text(), "&Finish");
      w.btnNext()->click();
    });
    // If nothing was saved, the error boxes the wizard showed are printed to explain why.
    ASSERT_TRUE(saved) << desk.prompts.errors.join(u'\n').toStdString();
    EXPECT_EQ(result, c.answers.name);
    // The next-time label shows the schedule's own wording of the trigger that was built, so the
    // panels and the label must agree.
    EXPECT_EQ(nextTime, scheduler::TriggerString(c.trigger));

    const std::optional<scheduler::ScheduledJob> job = desk.Jobs().Find(c.answers.name);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->name, c.answers.name);
    // The creator is fixed by the wizard; it does not depend on the answers.
    EXPECT_EQ(job->creator, "Korvane");
    EXPECT_EQ(job->comment, c.answers.comment);
    ASSERT_EQ(job->actions.size(), 1u);
    // The action starts the mail engine found directly in the installation folder.
    EXPECT_EQ(job->actions[0].program, desk.dir.filePath(QStringLiteral("zintrel")));
    // The name is not split or quoted, so a name with blanks stays one argument.
    EXPECT_EQ(job->actions[0].arguments, QStringList{QStringLiteral("/TaskName=") + c.answers.name});  // one argument, blanks kept
    EXPECT_EQ(job->triggers, std::vector<Trigger>{c.trigger});
    // Run level 0, because this desk's user is not an administrator.
    EXPECT_EQ(job->runLevel, 0);
    // TASKNAME is stored in lower case, e.g. "Weekly  Sales" becomes "weekly  sales", while the
    // job keeps the case as typed.
    EXPECT_EQ(desk.Tasks(), std::vector<std::string>{std::string("1|") + c.taskRow});
    EXPECT_EQ(desk.TaskReports(), c.reportRows);
  }
}

// The job runner starts jobs at their times only: the event entries are listed but cannot be
// chosen, say why, and a task cannot be made with one.
TEST(TaskWizard, EventEntriesAreShownDisabledWithTheReasonAndAllowNoTask) {
  WizardDesk desk;
  const bool saved = desk.Run([&](TNewTaskWizard& w) {
    Next(w);
    FillCustomData(w, {.name = QStringLiteral("logon"), .filters = {QStringLiteral("Sales")}, .group = QStringLiteral("Managers"),
                       .comment = QStringLiteral("c")});
    Next(w);
    ASSERT_EQ(w.pages()->currentWidget(), w.tsTaskName());
    // A combo box entry can be disabled only through its standard item model, so the test reaches
    // the items there.
    const auto* entries = qobject_cast<const QStandardItemModel*>(w.ComboBox1()->model());
    ASSERT_NE(entries, nullptr);
    // The texts must match the combo's entries exactly, spelling included. Only the four timed
    // kinds may be chosen.
    const std::map<QString, bool> offered = {
        {"One time only", true},   {"Daily", true},          {"Weekly", true},
        {"Monthly", true},         {"Wen my computer starts", false}, {"When I log on", false},
        {"Wnen Idle", false},      {"On connection to user session", false},
        {"On disconnect from user session", false}, {"On workstation lock", false},
        {"On workstation unlock", false}};
    ASSERT_EQ(w.ComboBox1()->count(), static_cast<int>(offered.size()));
    for (int i = 0; i < w.ComboBox1()->count(); ++i) {
      const QString text = w.ComboBox1()->itemText(i);
      SCOPED_TRACE(text.toStdString());
      ASSERT_EQ(offered.count(text), 1u);
      const bool enabled = offered.at(text);
      EXPECT_EQ(entries->item(i)->isEnabled(), enabled);
      // A tooltip, which gives the reason, is set on the disabled entries and only on them.
      EXPECT_EQ(entries->item(i)->toolTip().isEmpty(), enabled);
      w.ComboBox1()->setCurrentIndex(i);
      // Choosing an entry programmatically still updates Next, so a disabled entry can never be
      // carried forward.
      EXPECT_EQ(w.btnNext()->isEnabled(), enabled);
    }
    w.btnCancel()->click();
  });
  EXPECT_FALSE(saved);
  EXPECT_TRUE(desk.Tasks().empty());
}

// Back and Next are enabled as the pages allow; Back from the Trigger Details page lets the job
// go, Back from the Finish page always shows the Trigger Details page; Cancel stores nothing.
TEST(TaskWizard, BackAndNextFollowThePagesAndCancelStoresNothing) {
  WizardDesk desk;
  const bool saved = desk.Run([&](TNewTaskWizard& w) {
    EXPECT_EQ(w.windowTitle(), "Scheduled task wizard");
    EXPECT_EQ(w.lblStart()->text(), "This wizard helps you to schedule a task for Orvenstar Reports.");
    // The start page is first, so there is nothing to go back to.
    EXPECT_FALSE(w.btnBack()->isEnabled());
    EXPECT_EQ(w.btnNext()->text(), "&Next >");
    Next(w);

    // Custom Data: a name, a group, a comment and a saved filter to list.
    ASSERT_EQ(w.pages()->currentWidget(), w.tsCustomData());
    EXPECT_TRUE(w.btnBack()->isEnabled());
    EXPECT_EQ(w.memComments()->toPlainText(), "") << "the comment is the mail's body: it starts empty";
    EXPECT_EQ(w.ReportscxCheckListBox()->count(), 2);
    // Next waits for a name, a group and a comment. A ticked filter and an export type are not
    // needed to enable it; they are checked when Next is pressed.
    EXPECT_FALSE(w.btnNext()->isEnabled());
    w.edtTaskName()->setText(QStringLiteral("Weekly Report"));
    EXPECT_FALSE(w.btnNext()->isEnabled()) << "no group chosen";
    w.RecipientGroupsDBLookup()->setCurrentIndex(0);
    EXPECT_FALSE(w.btnNext()->isEnabled()) << "no comment yet";
    w.memComments()->setPlainText(QStringLiteral("weekly"));
    EXPECT_TRUE(w.btnNext()->isEnabled());
    w.memComments()->clear();
    EXPECT_FALSE(w.btnNext()->isEnabled()) << "an emptied comment";
    w.memComments()->setPlainText(QStringLiteral("weekly"));
    w.ReportscxCheckListBox()->item(0)->setCheckState(Qt::Checked);
    w.DBLookupComboBox1()->setCurrentIndex(0);
    Next(w);

    // Task Name: every schedule kind, the first chosen.
    ASSERT_EQ(w.pages()->currentWidget(), w.tsTaskName());
    // Every schedule kind is listed, including the event entries that cannot be chosen.
    EXPECT_EQ(w.ComboBox1()->count(), 11);
    EXPECT_EQ(w.ComboBox1()->currentText(), "One time only");
    EXPECT_TRUE(w.btnNext()->isEnabled());
    w.ComboBox1()->setCurrentIndex(w.ComboBox1()->findText(QStringLiteral("Weekly")));
    Next(w);

    // Trigger Details: a weekly trigger needs a day.
    ASSERT_EQ(w.pages()->currentWidget(), w.tsTriggerDetails());
    EXPECT_EQ(w.triggerPanels()->stack()->currentWidget(), w.triggerPanels()->pnlWeekly());
    // The job exists from the Task Name page's Next onward, and the panel shown follows the chosen
    // kind.
    ASSERT_TRUE(w.task().has_value());
    EXPECT_FALSE(w.btnNext()->isEnabled());
    w.triggerPanels()->dayBox(4)->click();
    EXPECT_TRUE(w.btnNext()->isEnabled());
    // Back from Trigger Details releases the job, so changing the kind on the Task Name page
    // starts afresh.
    w.btnBack()->click();
    EXPECT_EQ(w.pages()->currentWidget(), w.tsTaskName());
    EXPECT_FALSE(w.task().has_value());
    // The day ticked earlier survives the round trip, so two Nexts reach the Finish page.
    Next(w);
    Next(w);

    // Finish, and back to the Trigger Details page.
    ASSERT_EQ(w.pages()->currentWidget(), w.tsFinished());
    EXPECT_EQ(w.btnNext()->text(), "&Finish");
    // The advanced button stays hidden on the Finish page.
    EXPECT_FALSE(w.btnAdvanced()->isVisible());
    w.btnBack()->click();
    // Leaving the Finish page gives the button back its Next caption.
    EXPECT_EQ(w.pages()->currentWidget(), w.tsTriggerDetails());
    EXPECT_EQ(w.btnNext()->text(), "&Next >");

    // An event entry leads nowhere: the job runner never fires it.
    w.btnBack()->click();
    ASSERT_EQ(w.pages()->currentWidget(), w.tsTaskName());
    w.ComboBox1()->setCurrentIndex(w.ComboBox1()->findText(QStringLiteral("On workstation lock")));
    // Next is disabled for an event entry, and the page does not move.
    EXPECT_FALSE(w.btnNext()->isEnabled());
    EXPECT_EQ(w.pages()->currentWidget(), w.tsTaskName());

    w.btnCancel()->click();
  });
  EXPECT_FALSE(saved);
  // No question was asked, because no job of that name existed to replace.
  EXPECT_TRUE(desk.prompts.questions.isEmpty());
  EXPECT_TRUE(desk.prompts.errors.isEmpty()) << desk.prompts.errors.join(u'\n').toStdString();
  // Cancel leaves the job folder and both tables untouched.
  EXPECT_TRUE(desk.Jobs().List().empty());
  EXPECT_TRUE(desk.Tasks().empty());
  EXPECT_TRUE(desk.TaskReports().empty());
}

// What the Custom Data page lacks is named when Next is pressed there, and the wizard stays.
TEST(TaskWizard, CustomDataNamesWhatIsMissing) {
  const WizardAnswers good{.name = QStringLiteral("weekly"), .filters = {QStringLiteral("Sales")},
                           .group = QStringLiteral("Managers"), .exportType = 1, .comment = QStringLiteral("c")};
  const struct {
    const char* what;
    std::function<void(WizardAnswers&)> spoil;
    const char* message;
  } cases[] = {
      {"a name of blanks", [](WizardAnswers& a) { a.name = QStringLiteral("   "); }, "Must Enter Task Name"},
      {"no saved filter ticked", [](WizardAnswers& a) { a.filters.clear(); }, "Select at least one saved report for the task"},
      {"no export type", [](WizardAnswers& a) { a.exportType = -1; }, "Must Select Export Type"},
      {"a name longer than the table holds", [](WizardAnswers& a) { a.name = QString(31, u'n'); },
       "is longer than 30 characters"},
  };
  // One wizard serves every case: the page is refilled each time with one answer spoiled.
  WizardDesk desk;
  desk.Run([&](TNewTaskWizard& w) {
    Next(w);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      WizardAnswers a = good;
      c.spoil(a);
      FillCustomData(w, a);
      // The errors are cleared before each Next, so each press must raise exactly one box.
      desk.prompts.errors.clear();
      Next(w);
      ASSERT_EQ(desk.prompts.errors.size(), 1);
      EXPECT_TRUE(desk.prompts.errors[0].contains(QLatin1String(c.message))) << desk.prompts.errors[0].toStdString();
      EXPECT_EQ(w.pages()->currentWidget(), w.tsCustomData());
    }
    // Mended, the same page goes on.
    FillCustomData(w, good);
    Next(w);
    EXPECT_EQ(w.pages()->currentWidget(), w.tsTaskName());
    w.btnCancel()->click();
  });
  EXPECT_TRUE(desk.Tasks().empty());
  EXPECT_TRUE(desk.Jobs().List().empty());
}

// A second task of a job's name (in any letter case) asks before it replaces the job; Yes
// replaces the job, keeping its settings, and the rows of that name, which are not doubled.
TEST(TaskWizard, ReplacingAJobReplacesItsRows) {
  WizardDesk desk;
  const WizardAnswers first{.name = QStringLiteral("Weekly Report"),
                            .filters = {QStringLiteral("Sales"), QStringLiteral("Items")},
                            .group = QStringLiteral("Managers"), .exportType = 1, .comment = QStringLiteral("first")};
  // The first task is made normally; it gets task ID 1.
  ASSERT_TRUE(desk.Run([&](TNewTaskWizard& w) {
    ASSERT_TRUE(WalkToFinishPage(w, first));
    w.btnNext()->click();
  }));
  // Settings the properties dialog gave the job meanwhile.
  scheduler::ScheduledJob changed = *desk.Jobs().Find(first.name);
  changed.flags |= scheduler::FlagBit(scheduler::TTaskVistaFlag::WakeToRun);
  // An ISO 8601 duration of eight hours.
  changed.timeProperties[scheduler::StopRunning] = QStringLiteral("PT8H");
  desk.Jobs().Save(changed);

  const WizardAnswers second{.name = QStringLiteral("WEEKLY report"), .filters = {QStringLiteral("Items")},
                             .group = QStringLiteral("Cooks"), .exportType = 0, .comment = QStringLiteral("second"),
                             .schedule = QStringLiteral("Weekly"),
                             .details = [](TriggerPanelsWidget& p) { p.dayBox(64)->click(); }};
  // The first replace question is answered No and the second Yes.
  desk.prompts.confirmAnswers = {false, true};
  ASSERT_TRUE(desk.Run([&](TNewTaskWizard& w) {
    // No: the wizard stays on the Task Name page without a job.
    EXPECT_FALSE(WalkToFinishPage(w, second));
    EXPECT_EQ(w.pages()->currentWidget(), w.tsTaskName());
    EXPECT_FALSE(w.task().has_value());
    // Yes, at the next Next.
    Next(w);
    ASSERT_EQ(w.pages()->currentWidget(), w.tsTriggerDetails());
    // The walk was cut short, so the weekly day is set here, on the page it belongs to.
    second.details(*w.triggerPanels());
    Next(w);
    w.btnNext()->click();
  })) << desk.prompts.errors.join(u'\n').toStdString();
  // Each Next on the Task Name page asks again, naming the new name as typed.
  EXPECT_EQ(desk.prompts.questions,
            QStringList(2, QStringLiteral("A task with the name WEEKLY report already exists.  Do you want to replace it?")));

  const std::vector<scheduler::ScheduledJob> jobs = desk.Jobs().List();
  ASSERT_EQ(jobs.size(), 1u);
  // The name differs only in letter case, so the job is replaced, not added, and takes the new
  // spelling.
  EXPECT_EQ(jobs[0].name, "WEEKLY report");
  EXPECT_EQ(jobs[0].comment, "second");
  EXPECT_EQ(jobs[0].actions.at(0).arguments, QStringList{QStringLiteral("/TaskName=WEEKLY report")});
  ASSERT_EQ(jobs[0].triggers.size(), 1u);
  EXPECT_EQ(jobs[0].triggers[0].type, TTriggerType::ttWeekly);
  EXPECT_EQ(jobs[0].triggers[0].details.daysOfTheWeek, 64);
  // The flags and time properties come from the job that was replaced, not from the wizard's
  // defaults.
  EXPECT_EQ(jobs[0].flags, changed.flags);
  EXPECT_EQ(jobs[0].timeProperties, changed.timeProperties);
  // The old row (ID 1) is gone and the new one gets ID 2, so IDs are not reused. The old task's
  // two report rows are gone as well.
  EXPECT_EQ(desk.Tasks(), std::vector<std::string>{"2|weekly report|2|0|second"});
  EXPECT_EQ(desk.TaskReports(), std::vector<std::string>{"2|7|Items"});
}

// A job that cannot be saved is named in the error box; the wizard stays on the Finish page and
// no task row is written, so the user can cancel or try again.
TEST(TaskWizard, AFailedSaveWritesNoRowsAndKeepsTheWizardOpen) {
  WizardDesk desk;
  // A plain file where the job folder's directory should be makes the job save fail.
  std::ofstream(desk.dir.path() / "Scheduler") << "a file where the job folder belongs";
  const WizardAnswers a{.name = QStringLiteral("weekly"), .filters = {QStringLiteral("Sales")},
                        .group = QStringLiteral("Managers"), .comment = QStringLiteral("c"),
                        .details = [](TriggerPanelsWidget& p) { p.dtStartTimeDaily()->setTime(QTime(6, 0)); }};
  const bool saved = desk.Run([&](TNewTaskWizard& w) {
    ASSERT_TRUE(WalkToFinishPage(w, a));
    w.btnNext()->click();
    // After the failed save the wizard stays on the Finish page, so the user can still cancel or
    // retry.
    EXPECT_EQ(w.pages()->currentWidget(), w.tsFinished());
    EXPECT_FALSE(w.taskSaved());
    w.btnCancel()->click();
  });
  EXPECT_FALSE(saved);
  // Exactly one error box names the failure, and since the job failed first, no task row was
  // written.
  ASSERT_EQ(desk.prompts.errors.size(), 1);
  EXPECT_TRUE(desk.Tasks().empty());
  EXPECT_TRUE(desk.TaskReports().empty());
}

// Highest privileges are asked only by an administrator; the box is unticked otherwise.
TEST(TaskWizard, HighestPrivilegesOnlyForAnAdministrator) {
  for (const bool administrator : {false, true}) {
    SCOPED_TRACE(administrator);
    WizardDesk desk;
    // Set before Run, because RunNewTaskWizard builds the wizard and reads the flag then.
    desk.env.administrator = administrator;
    const WizardAnswers a{.name = QStringLiteral("weekly"), .filters = {QStringLiteral("Sales")},
                          .group = QStringLiteral("Managers"), .comment = QStringLiteral("c")};
    ASSERT_TRUE(desk.Run([&](TNewTaskWizard& w) {
      EXPECT_EQ(w.ckbVistaHighestPrivileges()->isEnabled(), administrator);
      // setChecked ticks the box even when it is disabled. The run level then shows that the tick
      // counts only for an administrator.
      w.ckbVistaHighestPrivileges()->setChecked(true);
      ASSERT_TRUE(WalkToFinishPage(w, a));
      w.btnNext()->click();
    }));
    // An administrator's tick gives run level 1; otherwise it stays 0.
    EXPECT_EQ(desk.Jobs().Find(QStringLiteral("weekly"))->runLevel, administrator ? 1 : 0);
  }
}

}  // namespace
}  // namespace orv::console::testing
