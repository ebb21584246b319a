// A task made in the new-task wizard, opened in the task properties dialog: the dialog shows
// the job and the task rows as the wizard saved them, and a change made there reaches the job
// file while the rest stays as the wizard wrote it.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeEdit>

#include "console/tasks/trigger_page.h"
#include "console/tasks/ui/task_actions_page.h"
#include "console/tasks/ui/task_info_group.h"
#include "console/tasks/ui/task_properties_dialog.h"
#include "console/tasks/ui/task_schedule_page.h"
#include "console/tasks/ui/tests/task_windows_fixture.h"
#include "console/tasks/wizard/task_wizard.h"
#include "console/tasks/wizard/tests/wizard_user.h"
#include "framework/application_events.h"
#include "scheduler/schedule.h"

namespace orv::console::testing {
namespace {

using WizardToProperties = TaskWindowsTest;

// Makes a weekly task through the wizard, keeps the job and the task rows it wrote, then edits the
// task in the properties dialog and checks that only the changed job fields differ afterwards.
TEST_F(WizardToProperties, TheDialogShowsTheTaskAsTheWizardMadeItAndAChangeRoundTrips) {
  framework::TOVApplicationEvents events(prompts_);
  TaskWizardEnv env{dm(), events, folder(), QStringLiteral("Orvenstar Reports"), false, [this] { return now_; }};
  // The name keeps its double space, which the parameters check later expects unchanged; Sales and
  // Refunds are filters 1 and 3, so Items stays unticked, and export type 1 is the PDF entry.
  const WizardAnswers answers{.name = QStringLiteral("Monday  Sales"),
                              .filters = {QStringLiteral("Sales"), QStringLiteral("Refunds")},
                              .group = QStringLiteral("Owners"),
                              .exportType = 1,
                              .comment = QStringLiteral("Mailed on Mondays"),
                              .schedule = QStringLiteral("Weekly"),
                              .details = [](TriggerPanelsWidget& p) {
                                p.dtStartTimeWeekly()->setTime(QTime(7, 30));
                                // Day boxes are keyed by weekday bit: 2 is Monday and 32 is
                                // Friday.
                                p.dayBox(2)->click();  // Monday
                              }};
  // When the wizard is run as a modal dialog, FakePrompts hands it to this player, which answers
  // every page.
  prompts_.onModal = PlayWizard([&](TNewTaskWizard& w) { FinishTask(w, answers); });
  ASSERT_TRUE(RunNewTaskWizard(env, nullptr)) << prompts_.errors.join(QLatin1Char('\n')).toStdString();
  const std::optional<scheduler::ScheduledJob> made = jobs_.Find(answers.name);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->triggers.size(), 1u);
  // These snapshots are compared after the dialog closes, to show that its pages never rewrite the
  // task rows.
  const QStringList taskRows = TaskRows();
  const QStringList reportRows = TaskReportRows();
  // One TaskReports.DBF row per ticked filter: Sales and Refunds give two.
  ASSERT_EQ(reportRows.size(), 2);

  // The second modal must be the properties dialog; any other dialog is rejected and fails the
  // test.
  prompts_.onModal = [&](QDialog& d) {
    auto* dialog = dynamic_cast<TPropsDlg*>(&d);
    if (!dialog) {
      ADD_FAILURE() << "another dialog: " << d.windowTitle().toStdString();
      return int(QDialog::Rejected);
    }
    const TaskActionsPage& task = *dialog->TabSheet1;
    EXPECT_EQ(task.LabeledEditParameters->text(), QStringLiteral("\"/TaskName=Monday  Sales\""));
    const TaskInfoGroup& info = *task.RzGroupBox1;
    EXPECT_EQ(Ticked(*info.ReportscxCheckListBox), (QStringList{"Sales", "Refunds"}));
    EXPECT_EQ(info.RecipientGroupsDBLookup->currentText(), QStringLiteral("Owners"));
    EXPECT_EQ(info.DBLookupComboBox1->currentText(), QStringLiteral("As PDF file"));
    EXPECT_EQ(info.RzDBMemo1->toPlainText(), answers.comment);
    // The schedule combo shows the same text the scheduler builds for the saved trigger.
    EXPECT_EQ(dialog->TabSheet2->cbSchedule->currentText(), scheduler::TriggerString(made->triggers[0]));
    TriggerPanelsWidget& panels = *dialog->TabSheet2->panels;
    EXPECT_EQ(panels.stack()->currentWidget(), panels.pnlWeekly());
    EXPECT_EQ(panels.dtStartTimeWeekly()->time(), QTime(7, 30));
    EXPECT_TRUE(panels.dayBox(2)->isChecked());
    EXPECT_FALSE(panels.dayBox(32)->isChecked());
    EXPECT_EQ(dialog->memComments->toPlainText(), answers.comment);

    panels.dayBox(32)->click();  // Friday too
    dialog->memComments->setPlainText(QStringLiteral("Mailed on Mondays and Fridays"));
    // OK closes the dialog; returning its result lets ShowTaskProperties see it accepted.
    dialog->btnOk->click();
    return d.result();
  };
  ASSERT_TRUE(ShowTaskProperties(dm(), jobs_, prompts_, answers.name, now_, nullptr));
  EXPECT_TRUE(prompts_.errors.isEmpty()) << prompts_.errors.join(QLatin1Char('\n')).toStdString();

  // Every other job field, such as the 7:30 start and begin date, must equal what the wizard
  // saved.
  scheduler::ScheduledJob expected = *made;
  expected.comment = QStringLiteral("Mailed on Mondays and Fridays");
  // Monday and Friday together give 2 | 32 = 34.
  expected.triggers[0].details.daysOfTheWeek = 2 | 32;
  EXPECT_EQ(*jobs_.Find(answers.name), expected);
  EXPECT_EQ(TaskRows(), taskRows);  // the job's pages leave the task rows as the wizard wrote them
  EXPECT_EQ(TaskReportRows(), reportRows);
}

}  // namespace
}  // namespace orv::console::testing
