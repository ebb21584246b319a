// The task properties dialog over a job made as the wizard makes it: what it shows, what each
// page writes back (and nothing else), the task rows it rewrites, and an unchanged OK.
#include "console/tasks/ui/task_properties_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <functional>
#include <set>

#include "console/tasks/trigger_page.h"
#include "console/tasks/ui/task_actions_page.h"
#include "console/tasks/ui/task_info_group.h"
#include "console/tasks/ui/task_schedule_page.h"
#include "console/tasks/ui/task_settings_page.h"
#include "console/tasks/ui/tests/task_windows_fixture.h"
#include "scheduler/schedule.h"
#include "testsupport/window_checks.h"

namespace orv::console::testing {
namespace {

using scheduler::ActionKind;
using scheduler::ScheduledJob;
using scheduler::TimeProperty;
using scheduler::TTaskVistaFlag;

// Fixture for the properties dialog. It opens it either directly, to inspect what it loaded, or
// through ShowTaskProperties with a callback acting as the user inside it.
class TaskPropertiesTest : public TaskWindowsTest {
 protected:
  std::unique_ptr<TPropsDlg> Open(const QString& name) {
    // Dereferences the found job, so the job must already be saved. Loading runs in the
    // constructor, so a load error is thrown from here.
    return std::make_unique<TPropsDlg>(dm(), jobs_, prompts_, *jobs_.Find(name), now_);
  }
  // Shows the dialog of job `name` as the task list does, `play` acting as the user inside it
  // (the "Select Action" dialog is answered by `chooseAction` when set).
  bool Show(const QString& name, const std::function<void(TPropsDlg&)>& play) {
    // Every modal dialog goes through this callback. The action picker is answered by
    // chooseAction, and anything else is taken to be the properties dialog and handed to play.
    prompts_.onModal = [this, play](QDialog& d) {
      if (auto* form = dynamic_cast<TSelectActionsForm*>(&d)) {
        // With no chooseAction, the picker is rejected, just as when the user presses Cancel.
        if (!chooseAction) return int(QDialog::Rejected);
        chooseAction(*form);
        return d.result();
      }
      play(dynamic_cast<TPropsDlg&>(d));
      return d.result();
    };
    // Returns whether the dialog ended with OK. The tests expect true after OK and false after
    // Cancel.
    return ShowTaskProperties(dm(), jobs_, prompts_, name, now_, nullptr);
  }
  // The user choosing entry `index` of a list.
  static void Choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices.
    // Emitting it here is what makes the page treat the property as changed.
    emit list->activated(index);
  }

  std::function<void(TSelectActionsForm&)> chooseAction;
};

TEST_F(TaskPropertiesTest, AWizardJobShowsEveryFieldOfTheJobAndItsTask) {
  const scheduler::Trigger trigger = Daily(QDate(2026, 12, 15), 9);
  const ScheduledJob job = WizardTask(QStringLiteral("Weekly Report"), trigger);
  jobs_.SetState(job.name, {QDateTime(QDate(2026, 12, 13), QTime(9, 0)), 0, QString()});
  auto d = Open(job.name);

  EXPECT_EQ(d->windowTitle(), QStringLiteral("Weekly Report Properties"));
  QStringList tabs;
  for (int i = 0; i < d->PageControl->count(); ++i) tabs << d->PageControl->tabText(i);
  EXPECT_EQ(tabs, (QStringList{"Task", "Schedule", "Settings", "Custom"}));
  EXPECT_EQ(d->PageControl->currentIndex(), 0);
  // Every label names the control it stands for, so its access letter is underlined, never a "&".
  EXPECT_EQ(testsupport::LabelsShowingAmpersand(*d), QStringList());

  // Task: one program action, its edits, and the task behind it.
  TaskActionsPage& task = *d->TabSheet1;
  ASSERT_EQ(task.StringGrid1->rowCount(), 1);
  EXPECT_EQ(task.StringGrid1->horizontalHeaderItem(0)->text(), QStringLiteral("Action"));
  EXPECT_EQ(task.StringGrid1->horizontalHeaderItem(1)->text(), QStringLiteral("Details"));
  EXPECT_EQ(task.StringGrid1->item(0, 0)->text(), QStringLiteral("Start a programm"));
  const QString engine = QDir(folder()).filePath(QStringLiteral("zintrel"));
  // The Details cell is the program followed by its arguments as one line. The argument with a
  // space is quoted.
  EXPECT_EQ(task.StringGrid1->item(0, 1)->text(), engine + QStringLiteral(" \"/TaskName=Weekly Report\""));
  EXPECT_EQ(task.panels->currentWidget(), task.PanelExec);
  EXPECT_EQ(task.LabeledEditName->text(), engine);
  EXPECT_EQ(task.LabeledEditParameters->text(), QStringLiteral("\"/TaskName=Weekly Report\""));
  EXPECT_EQ(task.LabeledEditWorkDir->text(), folder());
  TaskInfoGroup& info = *task.RzGroupBox1;
  EXPECT_EQ(info.title(), QStringLiteral("Update Task Informations"));
  // All three saved reports are listed, and the two the wizard task uses are ticked.
  ASSERT_EQ(info.ReportscxCheckListBox->count(), 3);
  EXPECT_EQ(Ticked(*info.ReportscxCheckListBox), (QStringList{"Sales", "Items"}));
  EXPECT_EQ(info.RecipientGroupsDBLookup->currentText(), QStringLiteral("Owners"));
  EXPECT_EQ(info.DBLookupComboBox1->currentText(), QStringLiteral("As PDF file"));
  // The export type and the report list stay read-only until Edit is pressed, which is why Edit is
  // enabled and Save is not.
  EXPECT_FALSE(info.DBLookupComboBox1->isEnabled());
  EXPECT_EQ(info.RzDBMemo1->toPlainText(), QStringLiteral("Row comment"));
  EXPECT_TRUE(info.EditTaskRzBitBtn->isEnabled());
  EXPECT_FALSE(info.SaveTaskRzBitBtn->isEnabled());
  EXPECT_FALSE(d->ckbVistaHighestPrivileges->isChecked());

  // Schedule: run times and the trigger.
  TaskSchedulePage& schedule = *d->TabSheet2;
  EXPECT_EQ(schedule.lblLastRunTime->text(), ScheduleTimeText(QDateTime(QDate(2026, 12, 13), QTime(9, 0))));
  EXPECT_EQ(schedule.lblNextRunTime->text(), ScheduleTimeText(QDateTime(QDate(2026, 12, 15), QTime(9, 0))));
  ASSERT_EQ(schedule.cbSchedule->count(), 1);
  EXPECT_EQ(schedule.cbSchedule->currentText(), scheduler::TriggerString(trigger));

  // Settings: a new job's flags, no time limits set.
  TaskSettingsPage& settings = *d->TabSheet3;
  for (int i = 0; i < scheduler::kVistaFlagCount; ++i)
    EXPECT_EQ(settings.ListVistaFlags[i]->isChecked(), bool(scheduler::kDefaultFlags & (1u << i))) << settings.ListVistaFlags[i]->text().toStdString();
  for (QCheckBox* box : {settings.CheckTaskFails, settings.CheckStopRuning, settings.CheckDeleteAfter}) EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(settings.EditIdle->isEnabled());  // "Start if the computer is idle" is not ticked
  EXPECT_FALSE(settings.ListVistaFlags[static_cast<int>(TTaskVistaFlag::StopOnIdleEnd)]->isEnabled());
  // What the runner carries out can be changed; the rest is greyed with the reason.
  const std::set<TTaskVistaFlag> carriedOut = {TTaskVistaFlag::AllowDemandStart, TTaskVistaFlag::Enabled,
                                               TTaskVistaFlag::StartWhenAvailable};
  for (int i = 0; i < scheduler::kVistaFlagCount; ++i) {
    const QCheckBox* box = settings.ListVistaFlags[i];
    const bool works = carriedOut.count(static_cast<TTaskVistaFlag>(i)) > 0;
    EXPECT_EQ(box->isEnabled(), works) << box->text().toStdString();
    EXPECT_EQ(box->toolTip().isEmpty(), works) << box->text().toStdString();
  }
  EXPECT_TRUE(settings.CheckTaskFails->isEnabled() && settings.CheckStopRuning->isEnabled() && settings.CheckDeleteAfter->isEnabled());

  // Custom: the job's comment.
  EXPECT_EQ(d->memComments->toPlainText(), QStringLiteral("Job comment"));
}

TEST_F(TaskPropertiesTest, AnUnchangedOkLeavesTheJobFileAndTheRowsAsTheyWere) {
  WizardTask(QStringLiteral("plain"), Daily(QDate(2026, 12, 15), 9));
  // A job with everything set, some of it beyond what the lists offer.
  ScheduledJob rich = WizardTask(QStringLiteral("Rich Job"), Daily(QDate(2026, 12, 15), 9));
  // The six texts are in time-property order: limit, restart interval, restart count, delete
  // after, idle time and idle wait. The 72-hour limit is not a list entry.
  rich.timeProperties = {QStringLiteral("PT72H"), QStringLiteral("PT1M"), QStringLiteral("3"), QString(), QStringLiteral("PT10M"), QStringLiteral("PT1H")};
  // A flag the page shows greyed, which an unchanged OK must still keep.
  rich.flags |= scheduler::FlagBit(TTaskVistaFlag::RunOnlyIfIdle);
  rich.runLevel = 1;
  rich.comment = QStringLiteral("two\nlines");
  scheduler::JobAction mail;
  mail.kind = ActionKind::EMail;
  mail.mailTo = QStringLiteral("boss@example.com");
  mail.mailSubject = QStringLiteral("Report");
  rich.actions.push_back(mail);
  // An argument with quotes inside and an empty argument. Both must survive the round trip through
  // the parameters line.
  rich.actions[0].arguments << QStringLiteral("say \"hi\"") << QString();
  scheduler::Trigger byWeekday;  // seconds in its start time, which the panels do not show
  byWeekday.type = scheduler::TTriggerType::ttMonthlyDow;
  byWeekday.beginDate = QDate(2025, 3, 1);
  byWeekday.startTime = QTime(6, 15, 30);
  byWeekday.details.whichWeeks = 1 | scheduler::kLastWeek;
  byWeekday.details.daysOfTheWeek = 2;
  byWeekday.details.months = scheduler::kAllMonths;
  scheduler::Trigger atLogon;
  atLogon.type = scheduler::TTriggerType::ttAtLogon;
  atLogon.beginDate = QDate(2025, 3, 1);
  scheduler::Trigger handMade = Daily(QDate(2026, 12, 15), 9);
  handMade.details.daysInterval = 0;  // read as every day; the panels would store 1
  // Three triggers of different kinds, so switching between them exercises each panel's load and
  // store.
  rich.triggers = {handMade, byWeekday, atLogon};
  jobs_.Save(rich);

  for (const QString& name : {QStringLiteral("plain"), QStringLiteral("Rich Job")}) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray before = JobBytes(name);
    const QStringList tasks = TaskRows(), reports = TaskReportRows();
    EXPECT_TRUE(Show(name, [](TPropsDlg& d) {
      d.TabSheet1->SelectRow(2);  // looking at another action stores the one left
      d.TabSheet1->SelectRow(1);
      d.TabSheet2->cbSchedule->setCurrentIndex(d.TabSheet2->cbSchedule->count() - 1);  // and another trigger
      d.TabSheet2->cbSchedule->setCurrentIndex(0);
      d.btnOk->click();
    }));
    EXPECT_TRUE(prompts_.errors.isEmpty()) << prompts_.errors.join(QLatin1Char('\n')).toStdString();
    // Byte-identical: every page writes back exactly what it loaded, including values no control
    // can show.
    EXPECT_EQ(JobBytes(name), before);
    EXPECT_EQ(TaskRows(), tasks);
    EXPECT_EQ(TaskReportRows(), reports);
  }
}

TEST_F(TaskPropertiesTest, AChangeOnEachPageReachesTheJobFileAndNothingElse) {
  scheduler::Trigger weekly;  // begun on a date no panel shows
  weekly.type = scheduler::TTriggerType::ttWeekly;
  weekly.beginDate = QDate(2026, 1, 5);
  weekly.startTime = QTime(8, 0);
  weekly.details.weeksInterval = 2;
  weekly.details.daysOfTheWeek = 2;  // Monday
  const scheduler::Trigger daily = Daily(QDate(2026, 12, 15), 9);
  const struct {
    const char* what;
    scheduler::Trigger trigger;
    std::function<void(TPropsDlg&)> edit;
    std::function<void(ScheduledJob&)> expected;
  } cases[] = {
      {"Schedule: a daily trigger's time and interval", daily,
       [](TPropsDlg& d) {
         // The panels show the trigger chosen in the list, which is the first and only one here.
         TriggerPanelsWidget& p = *d.TabSheet2->panels;
         ASSERT_FALSE(p.isHidden());
         EXPECT_EQ(p.stack()->currentWidget(), p.pnlDaily());
         p.dtStartTimeDaily()->setTime(QTime(7, 30));
         p.rbEvery()->click();
         p.seIntervalDaily()->setValue(2);
       },
       [](ScheduledJob& j) {
         j.triggers[0].startTime = QTime(7, 30);
         j.triggers[0].details.daysInterval = 2;
       }},
      {"Schedule: a weekly trigger's days keep its begin date", weekly,
       [](TPropsDlg& d) {
         TriggerPanelsWidget& p = *d.TabSheet2->panels;
         EXPECT_EQ(p.stack()->currentWidget(), p.pnlWeekly());
         EXPECT_TRUE(p.dayBox(2)->isChecked());
         p.dayBox(32)->click();  // Friday too
       },
       [](ScheduledJob& j) { j.triggers[0].details.daysOfTheWeek = 2 | 32; }},
      {"Task: parameters and working folder", daily,
       [](TPropsDlg& d) {
         // The line is split as ArgumentsOf splits it: the quoted part is one argument and --quiet
         // is another.
         d.TabSheet1->LabeledEditParameters->setText(QStringLiteral("\"/TaskName=Other name\" --quiet"));
         d.TabSheet1->LabeledEditWorkDir->setText(QStringLiteral("/srv/reports"));
       },
       [](ScheduledJob& j) {
         j.actions[0].arguments = {QStringLiteral("/TaskName=Other name"), QStringLiteral("--quiet")};
         j.actions[0].workingDirectory = QStringLiteral("/srv/reports");
       }},
      {"Custom: the job's comment", daily, [](TPropsDlg& d) { d.memComments->setPlainText(QStringLiteral("new words")); },
       [](ScheduledJob& j) { j.comment = QStringLiteral("new words"); }},
      {"Settings: a time limit ticked", daily,
       [](TPropsDlg& d) { d.TabSheet3->CheckStopRuning->click(); },
       [](ScheduledJob& j) { j.timeProperties[TimeProperty::StopRunning] = QStringLiteral("PT8H"); }},
      {"Settings: idle start, which nothing here carries out, cannot be ticked", daily,
       [](TPropsDlg& d) {
         // click() does nothing on a disabled button, so the flag stays clear and the idle wait
         // list stays disabled.
         d.TabSheet3->ListVistaFlags[static_cast<int>(TTaskVistaFlag::RunOnlyIfIdle)]->click();
         EXPECT_FALSE(d.TabSheet3->EditIdleWait->isEnabled());
       },
       [](ScheduledJob&) {}},
      {"Settings: catching up missed starts", daily,
       [](TPropsDlg& d) { d.TabSheet3->ListVistaFlags[static_cast<int>(TTaskVistaFlag::StartWhenAvailable)]->click(); },
       [](ScheduledJob& j) { j.flags |= scheduler::FlagBit(TTaskVistaFlag::StartWhenAvailable); }},
      {"Settings: restarts with a count", daily,
       [](TPropsDlg& d) {
         d.TabSheet3->CheckTaskFails->click();
         d.TabSheet3->EditRestartCount->setValue(4);
       },
       [](ScheduledJob& j) {
         j.timeProperties[TimeProperty::RestartInterval] = QStringLiteral("PT15M");
         // Ticking restarts with nothing stored writes a 15-minute interval, and the count comes
         // from the spin box.
         j.timeProperties[TimeProperty::RestartCount] = QStringLiteral("4");
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QStringLiteral("task %1").arg(++n);
    // The expected job starts as the saved wizard job and takes only the case's change. Comparing
    // the whole job then shows nothing else was written.
    ScheduledJob expected = WizardTask(name, c.trigger);
    const QStringList reports = TaskReportRows();
    EXPECT_TRUE(Show(name, [&](TPropsDlg& d) {
      c.edit(d);
      d.btnOk->click();
    }));
    EXPECT_TRUE(prompts_.errors.isEmpty()) << prompts_.errors.join(QLatin1Char('\n')).toStdString();
    c.expected(expected);
    EXPECT_EQ(*jobs_.Find(name), expected);
    EXPECT_EQ(TaskReportRows(), reports);  // the job's pages never touch the task rows
  }
}

TEST_F(TaskPropertiesTest, OnlyTheTriggerChosenAtOkIsWrittenAndAnIncompleteOneIsRefused) {
  scheduler::Trigger once;
  once.type = scheduler::TTriggerType::ttOnce;
  once.beginDate = QDate(2027, 1, 2);
  once.startTime = QTime(23, 0);
  scheduler::Trigger idle;
  idle.type = scheduler::TTriggerType::ttOnIdle;
  idle.beginDate = QDate(2026, 12, 1);
  scheduler::Trigger monthly;
  monthly.type = scheduler::TTriggerType::ttMonthlyDate;
  monthly.beginDate = QDate(2026, 2, 1);
  monthly.startTime = QTime(5, 0);
  monthly.details.days = 1u << 14;  // the 15th
  monthly.details.months = 1;       // January
  ScheduledJob job = WizardTask(QStringLiteral("three triggers"), once);
  job.triggers = {once, idle, monthly};
  jobs_.Save(job);

  EXPECT_TRUE(Show(job.name, [&](TPropsDlg& d) {
    TaskSchedulePage& page = *d.TabSheet2;
    TriggerPanelsWidget& p = *page.panels;
    ASSERT_EQ(page.cbSchedule->count(), 3);
    EXPECT_EQ(p.stack()->currentWidget(), p.pnlOneTimeOnly());
    EXPECT_EQ(p.dtStartDateOnce()->date(), QDate(2027, 1, 2));
    // The date set on the one-time trigger is dropped because another trigger is chosen when OK is
    // pressed.
    p.dtStartDateOnce()->setDate(QDate(2027, 2, 3));  // dropped: another trigger is chosen at OK
    page.cbSchedule->setCurrentIndex(1);
    EXPECT_TRUE(p.isHidden());  // an event trigger has no panel
    page.cbSchedule->setCurrentIndex(2);
    EXPECT_EQ(p.stack()->currentWidget(), p.pnlMonthly());
    EXPECT_TRUE(p.rbMonthlyDate()->isChecked());
    EXPECT_FALSE(p.rbMonthlyDow()->isEnabled());  // a monthly trigger keeps its kind here
    EXPECT_EQ(p.seMonthDays()->item(14)->checkState(), Qt::Checked);
    // No month left: OK is refused with the reason, and the dialog stays open.
    p.monthBoxes()[0]->click();
    d.btnOk->click();
    // One error for the refused OK, with no month left on the monthly trigger.
    EXPECT_EQ(prompts_.errors.size(), 1);
    // The dialog stays open with Rejected as its result. OK is pressed again after December is
    // ticked.
    EXPECT_EQ(d.result(), int(QDialog::Rejected));
    p.monthBoxes()[11]->click();  // December
    d.btnOk->click();
  }));
  ScheduledJob expected = job;
  // January's bit (1) was cleared and December's set: 1 << 11 = 2048.
  expected.triggers[2].details.months = 2048;
  EXPECT_EQ(*jobs_.Find(job.name), expected);
}

// A stored 72-hour limit that no list entry offers, checked under three edits: untouched,
// unticked, and another entry chosen.
TEST_F(TaskPropertiesTest, AStoredDurationNoEntryGivesIsKeptUntilTheUserChangesIt) {
  const struct {
    const char* what;
    std::function<void(TaskSettingsPage&)> edit;
    QString written;
  } cases[] = {
      {"left alone while the comment changes", [](TaskSettingsPage&) {}, QStringLiteral("PT72H")},
      {"unticked", [](TaskSettingsPage& s) { s.CheckStopRuning->click(); }, QString()},
      {"another entry chosen", [](TaskSettingsPage& s) { Choose(s.EditStopRuning, 5); }, QStringLiteral("P1D")},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QStringLiteral("limit %1").arg(++n);
    ScheduledJob job = WizardTask(name, Daily(QDate(2026, 12, 15), 9));
    job.timeProperties[TimeProperty::StopRunning] = QStringLiteral("PT72H");
    jobs_.Save(job);
    EXPECT_TRUE(Show(name, [&](TPropsDlg& d) {
      TaskSettingsPage& s = *d.TabSheet3;
      // Shown as stored and counted as set, not as "no limit".
      EXPECT_EQ(s.EditStopRuning->currentIndex(), -1);
      EXPECT_EQ(s.EditStopRuning->placeholderText(), QStringLiteral("PT72H"));
      EXPECT_TRUE(s.CheckStopRuning->isChecked());
      c.edit(s);
      // The comment is changed in every case, so OK always writes the job and the limit's written
      // text can be checked.
      d.memComments->setPlainText(QStringLiteral("changed"));
      d.btnOk->click();
    }));
    const ScheduledJob saved = *jobs_.Find(name);
    // Untouched keeps PT72H, unticking clears it, and entry 5 writes P1D.
    EXPECT_EQ(saved.timeProperties[TimeProperty::StopRunning], c.written);
    EXPECT_EQ(saved.comment, QStringLiteral("changed"));
  }
}

// Each case gives the six stored texts and the list index each should select, with -1 where no
// entry matches (an empty idle time). It also gives the expected tick of each check box; an
// enabled list follows its box.
TEST_F(TaskPropertiesTest, ListedDurationsChooseTheirEntriesAndTheBoxesFollowThem) {
  const struct {
    QStringList stored;
    int stop, restart, deleteAfter, idle, idleWait;
    bool stopTicked, restartTicked, deleteTicked;
  } cases[] = {
      {{"PT1H", "PT10M", "", "P90D", "PT10M", "PT1H"}, 0, 2, 2, 2, 6, false, true, true},
      {{"PT8H", "PT1M", "0", "Immediately", "", "PT0M"}, 3, 0, 0, -1, 0, true, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const QString name = QStringLiteral("durations %1").arg(++n);
    ScheduledJob job = WizardTask(name, Daily(QDate(2026, 12, 15), 9));
    job.timeProperties = c.stored;
    jobs_.Save(job);
    auto d = Open(name);
    const TaskSettingsPage& s = *d->TabSheet3;
    SCOPED_TRACE(c.stored.join(QLatin1Char(',')).toStdString());
    EXPECT_EQ(s.EditStopRuning->currentIndex(), c.stop);
    EXPECT_EQ(s.EditRestartTime->currentIndex(), c.restart);
    EXPECT_EQ(s.EditDeleteAfter->currentIndex(), c.deleteAfter);
    EXPECT_EQ(s.EditIdle->currentIndex(), c.idle);
    EXPECT_EQ(s.EditIdleWait->currentIndex(), c.idleWait);
    EXPECT_EQ(s.CheckStopRuning->isChecked(), c.stopTicked);
    EXPECT_EQ(s.EditStopRuning->isEnabled(), c.stopTicked);
    EXPECT_EQ(s.CheckTaskFails->isChecked(), c.restartTicked);
    EXPECT_EQ(s.EditRestartCount->isEnabled(), c.restartTicked);
    EXPECT_EQ(s.CheckDeleteAfter->isChecked(), c.deleteTicked);
  }
  // A restart count that is not a number cannot be shown.
  ScheduledJob bad = WizardTask(QStringLiteral("bad count"), Daily(QDate(2026, 12, 15), 9));
  bad.timeProperties[TimeProperty::RestartCount] = QStringLiteral("three");
  jobs_.Save(bad);
  // Load throws for the non-numeric count, and the exception leaves the dialog's constructor.
  EXPECT_THROW(Open(bad.name), std::runtime_error);
}

TEST_F(TaskPropertiesTest, SaveRewritesTheTaskRowsAndNeverLeavesTheTaskWithoutReports) {
  const ScheduledJob job = WizardTask(QStringLiteral("Weekly Report"), Daily(QDate(2026, 12, 15), 9));
  const int id = FindTasks(dm(), job.name).at(0).id;
  const QByteArray jobBefore = JobBytes(job.name);
  auto d = Open(job.name);
  TaskInfoGroup& info = *d->TabSheet1->RzGroupBox1;
  // The report list is read-only until Edit is pressed. Edit then turns itself off and Save on.
  EXPECT_FALSE(info.ReportscxCheckListBox->isEnabled());
  info.EditTaskRzBitBtn->click();
  EXPECT_FALSE(info.EditTaskRzBitBtn->isEnabled());
  EXPECT_TRUE(info.SaveTaskRzBitBtn->isEnabled());

  // Nothing ticked: refused before anything is written.
  for (int i = 0; i < info.ReportscxCheckListBox->count(); ++i) info.ReportscxCheckListBox->item(i)->setCheckState(Qt::Unchecked);
  info.RzDBMemo1->setPlainText(QStringLiteral("lost"));
  info.SaveTaskRzBitBtn->click();
  // Saving with no report ticked is refused with a warning. The task and report rows stay exactly
  // as they were, and Save stays available.
  ASSERT_EQ(prompts_.warnings.size(), 1);
  EXPECT_EQ(prompts_.warnings[0], QStringLiteral("Select at least one saved report for the task."));
  EXPECT_EQ(TaskRows(), QStringList{"weekly report|2|1|Row comment"});
  EXPECT_EQ(TaskReportRows(), (QStringList{QStringLiteral("%1|1|Sales").arg(id), QStringLiteral("%1|2|Items").arg(id)}));
  EXPECT_TRUE(info.SaveTaskRzBitBtn->isEnabled());

  // Refunds and Sales ticked, another group and comment.
  info.ReportscxCheckListBox->item(0)->setCheckState(Qt::Checked);
  info.ReportscxCheckListBox->item(2)->setCheckState(Qt::Checked);
  info.RecipientGroupsDBLookup->setCurrentIndex(info.RecipientGroupsDBLookup->findText(QStringLiteral("Managers")));
  info.RzDBMemo1->setPlainText(QStringLiteral("for the managers"));
  info.SaveTaskRzBitBtn->click();
  EXPECT_EQ(prompts_.errors, QStringList{});
  EXPECT_EQ(TaskRows(), QStringList{"weekly report|1|1|for the managers"});
  // The task row took a new key with its new report rows in one write; the old key names nothing.
  const int saved = FindTasks(dm(), job.name).at(0).id;
  EXPECT_NE(saved, id);
  EXPECT_EQ(info.task()->id, saved);
  // The new report rows hang off the new key, ordered by filter: 1 for Sales, then 3 for Refunds.
  EXPECT_EQ(TaskReportRows(), (QStringList{QStringLiteral("%1|1|Sales").arg(saved), QStringLiteral("%1|3|Refunds").arg(saved)}));
  EXPECT_FALSE(info.SaveTaskRzBitBtn->isEnabled());

  // Showing the program row again lists each saved filter once, ticked as now stored.
  d->TabSheet1->SelectRow(1);
  // Reloads from the stored rows, so the ticks reflect what Save wrote rather than what was
  // clicked.
  info.Load(job.name);
  EXPECT_EQ(info.ReportscxCheckListBox->count(), 3);
  EXPECT_EQ(Ticked(*info.ReportscxCheckListBox), (QStringList{"Sales", "Refunds"}));
  // The rows are written at once and apart from the job: Cancel keeps them, the job is as it was.
  d->reject();
  EXPECT_EQ(JobBytes(job.name), jobBefore);
  EXPECT_EQ(TaskRows(), QStringList{"weekly report|1|1|for the managers"});
}

TEST_F(TaskPropertiesTest, AJobWithoutATaskRowShowsNothingTicked) {
  // A name longer than Task.DBF holds is never found there.
  const QString name = QString(31, QLatin1Char('n'));
  jobs_.Save(MailingJob(name, folder(), QString(), Daily(QDate(2026, 12, 15), 9)));
  auto d = Open(name);
  const TaskInfoGroup& info = *d->TabSheet1->RzGroupBox1;
  // No task row is found, so every report is listed unticked and there is nothing to edit.
  EXPECT_FALSE(info.task().has_value());
  EXPECT_EQ(info.ReportscxCheckListBox->count(), 3);
  EXPECT_TRUE(Ticked(*info.ReportscxCheckListBox).isEmpty());
  EXPECT_FALSE(info.EditTaskRzBitBtn->isEnabled());
}

TEST_F(TaskPropertiesTest, ActionsAreAddedAndDeletedThroughTheGrid) {
  const ScheduledJob job = WizardTask(QStringLiteral("actions"), Daily(QDate(2026, 12, 15), 9));
  ActionKind chosen = ActionKind::EMail;
  // Checks that "run an application" is preselected, then picks mail or message depending on
  // `chosen`.
  chooseAction = [&chosen](TSelectActionsForm& form) {
    EXPECT_TRUE(form.rbRunApplication->isChecked());
    (chosen == ActionKind::EMail ? form.rbSendMail : form.rbShowMessage)->click();
    form.btnOk->click();
  };
  EXPECT_TRUE(Show(job.name, [&](TPropsDlg& d) {
    TaskActionsPage& p = *d.TabSheet1;
    // The first add appends the mail action and shows its panel for editing.
    p.btnAddActionClick();
    ASSERT_EQ(p.StringGrid1->rowCount(), 2);
    EXPECT_EQ(p.StringGrid1->item(1, 0)->text(), QStringLiteral("Send E-mail"));
    EXPECT_EQ(p.panels->currentWidget(), p.PanelEMail);
    p.EditTo->setText(QStringLiteral("boss@example.com"));
    p.EditSubject->setText(QStringLiteral("Weekly"));
    chosen = ActionKind::Message;
    p.btnAddActionClick();
    EXPECT_EQ(p.StringGrid1->item(2, 0)->text(), QStringLiteral("Display message"));
    EXPECT_EQ(p.panels->currentWidget(), p.PanelMessageBox);
    p.EditMessageTitle->setText(QStringLiteral("goes away"));
    p.btDeleteActionClick();
    ASSERT_EQ(p.StringGrid1->rowCount(), 2);
    // CurrentRow counts from 1, as SelectRow(1) shows the program row, so 2 is the mail row the
    // selection moved back to.
    EXPECT_EQ(p.CurrentRow(), 2);
    EXPECT_EQ(p.EditTo->text(), QStringLiteral("boss@example.com"));  // the mail stored when left
    chooseAction = nullptr;  // Cancel in "Select Action" adds nothing
    p.btnAddActionClick();
    EXPECT_EQ(p.StringGrid1->rowCount(), 2);
    d.btnOk->click();
  }));
  const ScheduledJob saved = *jobs_.Find(job.name);
  ASSERT_EQ(saved.actions.size(), 2u);
  // The program action is saved unchanged, and only the mail action is added.
  EXPECT_EQ(saved.actions[0], job.actions[0]);
  EXPECT_EQ(saved.actions[1].kind, ActionKind::EMail);
  EXPECT_EQ(saved.actions[1].mailTo, QStringLiteral("boss@example.com"));
  EXPECT_EQ(saved.actions[1].mailSubject, QStringLiteral("Weekly"));
}

TEST_F(TaskPropertiesTest, ApplySavesAtOnceAndCancelKeepsIt) {
  const ScheduledJob job = WizardTask(QStringLiteral("applied"), Daily(QDate(2026, 12, 15), 9));
  // Show is expected to return false because the dialog ends with Cancel.
  EXPECT_FALSE(Show(job.name, [&](TPropsDlg& d) {
    d.memComments->setPlainText(QStringLiteral("applied words"));
    d.btnApply->click();
    // Apply writes the job at once, while the dialog is still open.
    EXPECT_EQ(jobs_.Find(job.name)->comment, QStringLiteral("applied words"));
    EXPECT_TRUE(d.isVisible() || d.result() == 0);  // still open: Apply does not close
    d.memComments->setPlainText(QStringLiteral("cancelled words"));
    d.btnCancel->click();
  }));
  // Cancel discards only what came after Apply.
  EXPECT_EQ(jobs_.Find(job.name)->comment, QStringLiteral("applied words"));
}

// ArgumentsText and ArgumentsOf must undo each other. Arguments with a blank, a tab or a quote,
// and empty ones, are quoted, and a quote inside is doubled.
TEST(TaskArguments, ALineOfArgumentsGivesEachOneBackWhole) {
  const struct {
    QStringList args;
    QString line;
  } cases[] = {
      {{"/TaskName=Weekly Report"}, "\"/TaskName=Weekly Report\""},
      {{"--run", "plain"}, "--run plain"},
      {{"say \"hi\"", ""}, "\"say \"\"hi\"\"\" \"\""},
      {{"tab\there"}, "\"tab\there\""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArgumentsText(c.args), c.line);
    EXPECT_EQ(ArgumentsOf(c.line), c.args) << c.line.toStdString();
  }
  // Typed by hand: blanks between arguments collapse, quotes join parts of one argument.
  EXPECT_EQ(ArgumentsOf(QStringLiteral("  a   b\"c d\"e ")), (QStringList{"a", "bc de"}));
}

}  // namespace
}  // namespace orv::console::testing
