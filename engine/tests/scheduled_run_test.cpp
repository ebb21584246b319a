// A mailing task run the way the installation runs it unattended: a scheduled job whose due
// minute comes, the job runner, the real zintrel, the loopback SMTP server.
#include <gtest/gtest.h>

#include "engine/tests/zintrel_fixture.h"
#include "scheduler/runner.h"

namespace orv::engine::testing {
namespace {

TEST_F(ZintrelTest, ADueScheduledJobMailsItsTaskWhateverBlanksItsNameHolds) {
  SetUpInstall();
  auto& server = StartServer();
  install_->AddRecipient(1, QStringLiteral("Ann Example"), QStringLiteral("ann@example.test"));
  install_->AddGroup(1, QStringLiteral("Managers"), 2);
  install_->AddSavedFilter(1, QStringLiteral("Sales"), 1, BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale")));
  install_->AddTask(1, QStringLiteral("weekly  sales report"), 1, 1, QStringLiteral("Weekly sales"));
  install_->AddTaskReport(1, 1, QStringLiteral("Sales"));
  install_->AddTask(2, QStringLiteral("weekly"), 1, 1, QStringLiteral("The shorter name: never meant"));
  install_->AddTaskReport(2, 1, QStringLiteral("Sales"));

  const QString folder = QString::fromStdString(install_->folder().string());
  const QString zintrel = QString::fromStdString((install_->folder() / "zintrel").string());
  const scheduler::JobFolder jobs = scheduler::JobFolder::OfInstallation(folder);
  scheduler::ScheduledJob job;
  job.name = QStringLiteral("Weekly  Sales Report");
  job.creator = QStringLiteral("Korvane");
  scheduler::JobAction action;
  action.program = zintrel;
  action.arguments = {QStringLiteral("/TaskName=") + job.name};
  job.actions = {action};
  scheduler::Trigger weekly;
  weekly.type = scheduler::TTriggerType::ttWeekly;
  weekly.beginDate = QDate(2026, 12, 14);  // a Monday
  weekly.startTime = QTime(7, 30);
  weekly.details.weeksInterval = 1;
  weekly.details.daysOfTheWeek = 2;  // Mondays
  job.triggers = {weekly};
  jobs.Save(job);

  scheduler::RunnerOptions options;
  options.allowedPrograms = {zintrel};
  options.zone = QTimeZone::systemTimeZone();
  scheduler::Runner runner(jobs, options);
  const auto at = [](int day, int hour, int minute) { return QDateTime(QDate(2026, 12, day), QTime(hour, minute)); };
  EXPECT_TRUE(runner.Pass(at(21, 7, 29)).empty());
  const std::vector<scheduler::JobOutcome> ran = runner.Pass(at(21, 7, 30));
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].kind, scheduler::JobOutcome::Kind::Ran) << ran[0].message.toStdString();
  EXPECT_EQ(ran[0].exitStatus, 0);
  EXPECT_TRUE(runner.Pass(at(21, 7, 31)).empty());

  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const Received mail = ReadReceived(messages[0]);
  EXPECT_EQ(mail.subject, "weekly  sales report");  // the task row found by the whole name, both blanks kept
  ASSERT_EQ(mail.attachments.size(), 1u);
  EXPECT_EQ(mail.attachments[0].name, "Sales.pdf");
}

}  // namespace
}  // namespace orv::engine::testing
