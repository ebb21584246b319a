// A mailing task run the way the installation runs it unattended: a scheduled job whose due
// minute comes, the job runner, the real zintrel, the loopback SMTP server.
#include <gtest/gtest.h>

#include <QFile>

#include "engine/error_file.h"
#include "engine/tests/zintrel_fixture.h"
#include "scheduler/runner.h"

namespace orv::engine::testing {
namespace {

// A job that starts the installation's zintrel for task `name` at `trigger`.
scheduler::ScheduledJob EngineJob(const Install& install, const QString& name, const scheduler::Trigger& trigger) {
  scheduler::ScheduledJob job;
  job.name = name;
  job.creator = QStringLiteral("Korvane");
  scheduler::JobAction action;
  action.program = QString::fromStdString((install.folder() / "zintrel").string());
  action.arguments = {QStringLiteral("/TaskName=") + name};
  job.actions = {action};
  job.triggers = {trigger};
  return job;
}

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
  scheduler::Trigger weekly;
  weekly.type = scheduler::TTriggerType::ttWeekly;
  weekly.beginDate = QDate(2026, 12, 14);  // a Monday
  weekly.startTime = QTime(7, 30);
  weekly.details.weeksInterval = 1;
  weekly.details.daysOfTheWeek = 2;  // Mondays
  jobs.Save(EngineJob(*install_, QStringLiteral("Weekly  Sales Report"), weekly));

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

// Jobs due at one minute, run side by side by the real jobrunner: each failed run keeps its own
// reason in its job's state, in runner.log and in its task's error file, whatever the others
// did; a later success of a task marks its error as past and leaves the others' current.
TEST_F(ZintrelTest, EachFailedRunOfAPassKeepsItsOwnReason) {
  SetUpInstall();
  auto& server = StartServer();
  install_->AddRecipient(1, QStringLiteral("Ann Example"), QStringLiteral("ann@example.test"));
  install_->AddRecipient(3, QStringLiteral("Carol"), QStringLiteral("carol.chain.test"));
  install_->AddGroup(1, QStringLiteral("Managers"), 2);
  install_->AddGroup(3, QStringLiteral("With Carol"), 2 | 8);
  install_->AddSavedFilter(1, QStringLiteral("Sales"), 1, BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale")));
  struct Task {
    const char* name;
    int groupId;
    const char* reason;  // "" for a run that mails
  } tasks[] = {{"sent", 1, ""},
               {"no group", 51, "Task \"no group\" (ID 2): the recipient group 51 does not exist"},
               {"other group", 52, "Task \"other group\" (ID 3): the recipient group 52 does not exist"},
               {"bad address", 3, "Task \"bad address\" (ID 4): recipient ID 3 (\"Carol\") address \"carol.chain.test\" is not a valid e-mail address"}};
  const QString folder = QString::fromStdString(install_->folder().string());
  const scheduler::JobFolder jobs = scheduler::JobFolder::OfInstallation(folder);
  scheduler::Trigger daily;
  daily.type = scheduler::TTriggerType::ttDaily;
  daily.beginDate = QDate(2026, 12, 1);
  daily.startTime = QTime(7, 30);
  daily.details.daysInterval = 1;
  int id = 0;
  for (const Task& t : tasks) {
    install_->AddTask(++id, QLatin1String(t.name), t.groupId, 1, QStringLiteral("figures"));
    install_->AddTaskReport(id, 1, QStringLiteral("Sales"));
    jobs.Save(EngineJob(*install_, QLatin1String(t.name), daily));
  }
  HandOverToRunnerUser();
  ASSERT_EQ(RunRunner({QStringLiteral("--at"), QStringLiteral("2026-12-21T07:29")}), 0) << runnerErrors_.toStdString();
  ASSERT_EQ(RunRunner({QStringLiteral("--at"), QStringLiteral("2026-12-21T07:30")}), 0) << runnerErrors_.toStdString();
  EXPECT_EQ(server.Messages().size(), 1u);

  QFile logFile(jobs.RunnerLog());
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  const QString log = QString::fromUtf8(logFile.readAll());
  for (const Task& t : tasks) {
    SCOPED_TRACE(t.name);
    const QString reason = QString::fromUtf8(t.reason);
    const scheduler::JobState state = jobs.State(QLatin1String(t.name));
    EXPECT_EQ(state.lastResult, reason.isEmpty() ? 0 : 1);
    EXPECT_EQ(state.lastError.left(reason.size()), reason);
    const std::optional<QStringList> error = install_->ErrorFile(QLatin1String(t.name));
    if (reason.isEmpty()) {
      EXPECT_FALSE(error);
      EXPECT_TRUE(log.contains(QStringLiteral("%1: ended with exit status 0\n").arg(QLatin1String(t.name)))) << log.toStdString();
    } else {
      ASSERT_TRUE(error);
      EXPECT_TRUE((*error)[0].startsWith(reason)) << (*error)[0].toStdString();
      EXPECT_EQ((*error)[1], QLatin1String(t.name));
      EXPECT_TRUE(log.contains(QStringLiteral("%1: ended with exit status 1: %2").arg(QLatin1String(t.name), reason))) << log.toStdString();
    }
  }
  // The bad address was found before anything was exported for it.
  EXPECT_TRUE(install_->ErrorFile(QStringLiteral("bad address"))->at(0).contains(QStringLiteral("recipient ID 3")));

  // The group appears; Run now succeeds, and only this task's error becomes past.
  install_->AddGroup(51, QStringLiteral("Late group"), 2);
  EXPECT_EQ(RunRunner({QStringLiteral("--run"), QStringLiteral("no group")}), 0) << runnerErrors_.toStdString();
  EXPECT_EQ(server.Messages().size(), 2u);
  const scheduler::JobState fixed = jobs.State(QStringLiteral("no group"));
  EXPECT_EQ(fixed.lastResult, 0);
  EXPECT_TRUE(fixed.lastError.isEmpty());
  EXPECT_FALSE(fixed.failed());
  EXPECT_FALSE(install_->ErrorFile(QStringLiteral("no group")));
  ASSERT_TRUE(install_->PastErrorFile(QStringLiteral("no group")));
  EXPECT_EQ(install_->PastErrorFile(QStringLiteral("no group"))->at(0), QString::fromUtf8(tasks[1].reason));
  EXPECT_TRUE(install_->ErrorFile(QStringLiteral("other group")));
  EXPECT_TRUE(install_->ErrorFile(QStringLiteral("bad address")));
}

}  // namespace
}  // namespace orv::engine::testing
