#include "scheduler/runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <future>

#include "fileio/file_lock.h"
#include "scheduler/scheduler_error.h"
#include "testsupport/temp_folder.h"

namespace orv::scheduler {
namespace {

const QTimeZone kBerlin("Europe/Berlin");

// A program for jobs: writes each argument it got on a line of "calls.txt" in its working
// folder, then sleeps as long as its SLEEP file says.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = tmp_.filePath(QStringLiteral("job.sh"));
    QFile f(program_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> calls.txt; done\n"
            "[ -f SLEEP ] && sleep \"$(cat SLEEP)\"\nexit 3\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    options_.allowedPrograms = {program_};
    options_.zone = kBerlin;
  }

  ScheduledJob Job(const QString& name, const QStringList& arguments, const QString& program = {}) {
    ScheduledJob job;
    job.name = name;
    job.creator = QStringLiteral("Korvane");
    JobAction a;
    a.program = program.isEmpty() ? program_ : program;
    a.arguments = arguments;
    a.workingDirectory = tmp_.qpath();
    job.actions = {a};
    Trigger t;
    t.type = TTriggerType::ttDaily;
    t.beginDate = QDate(2026, 12, 1);
    t.startTime = QTime(9, 0);
    t.details.daysInterval = 1;
    job.triggers = {t};
    return job;
  }
  QStringList Calls() const {
    QFile f(tmp_.filePath(QStringLiteral("calls.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  static QDateTime At(const char* local) {
    const QDateTime n = QDateTime::fromString(QLatin1String(local), QStringLiteral("yyyy-MM-dd HH:mm"));
    return QDateTime(n.date(), n.time(), kBerlin);
  }

  testsupport::TempFolder tmp_;
  QString program_;
  RunnerOptions options_;
  JobFolder folder_{tmp_.filePath(QStringLiteral("Scheduler"))};
};

TEST_F(RunnerTest, ADueJobRunsOnceWithItsArgumentsWhole) {
  folder_.Save(Job(QStringLiteral("Weekly report"), {QStringLiteral("/TaskName=Weekly report"), QStringLiteral("$HOME; rm -rf x")}));
  Runner runner(folder_, options_);
  EXPECT_TRUE(runner.Pass(At("2026-12-14 08:59")).empty());  // first pass: nothing due in the last minute
  const std::vector<JobOutcome> ran = runner.Pass(At("2026-12-14 09:00"));
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].kind, JobOutcome::Kind::Ran);
  EXPECT_EQ(ran[0].exitStatus, 3);
  EXPECT_EQ(Calls(), (QStringList{QStringLiteral("/TaskName=Weekly report"), QStringLiteral("$HOME; rm -rf x")}));
  EXPECT_TRUE(runner.Pass(At("2026-12-14 09:01")).empty());  // the same run is not made twice
  const JobState state = folder_.State(QStringLiteral("weekly report"));
  EXPECT_EQ(state.lastRun, At("2026-12-14 09:00"));
  EXPECT_EQ(state.lastResult, 3);
}

TEST_F(RunnerTest, APassAfterADowntimeRunsEachMissedJobOnce) {
  folder_.Save(Job(QStringLiteral("a"), {QStringLiteral("a")}));
  ScheduledJob disabled = Job(QStringLiteral("b"), {QStringLiteral("b")});
  disabled.flags &= ~FlagBit(TTaskVistaFlag::Enabled);
  folder_.Save(disabled);
  Runner runner(folder_, options_);
  runner.Pass(At("2026-12-10 12:00"));
  const std::vector<JobOutcome> ran = runner.Pass(At("2026-12-14 08:00"));  // four runs missed
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(Calls(), QStringList{QStringLiteral("a")});
}

TEST_F(RunnerTest, ProgramsOffTheAllowListAreNotStarted) {
  QFile::copy(program_, tmp_.filePath(QStringLiteral("other.sh")));
  QFile(tmp_.filePath(QStringLiteral("other.sh"))).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  const QString link = tmp_.filePath(QStringLiteral("link.sh"));
  ASSERT_TRUE(QFile::link(program_, link));
  Runner runner(folder_, options_);
  EXPECT_TRUE(runner.Allowed(link));  // the same program under another name
  EXPECT_FALSE(runner.Allowed(tmp_.filePath(QStringLiteral("other.sh"))));
  EXPECT_FALSE(runner.Allowed(QStringLiteral("/bin/sh")));
  EXPECT_FALSE(runner.Allowed(tmp_.filePath(QStringLiteral("missing"))));

  folder_.Save(Job(QStringLiteral("sneaky"), {}, QStringLiteral("/bin/sh")));
  const JobOutcome o = runner.RunNow(QStringLiteral("sneaky"), At("2026-12-14 10:00"));
  EXPECT_EQ(o.kind, JobOutcome::Kind::Refused);
  EXPECT_TRUE(Calls().isEmpty());
  EXPECT_TRUE(folder_.State(QStringLiteral("sneaky")).lastError.contains(QStringLiteral("allow-list")));
}

TEST_F(RunnerTest, ARunningJobIsNotStartedAgain) {
  folder_.Save(Job(QStringLiteral("busy"), {QStringLiteral("x")}));
  Runner runner(folder_, options_);
  const std::optional<fileio::FileLock> held = fileio::FileLock::TryLock(folder_.LockFile(QStringLiteral("busy")));
  ASSERT_TRUE(held);
  const JobOutcome o = runner.RunNow(QStringLiteral("busy"), At("2026-12-14 10:00"));
  EXPECT_EQ(o.kind, JobOutcome::Kind::AlreadyRunning);
  EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(RunnerTest, AJobPastItsTimeLimitIsStopped) {
  ScheduledJob job = Job(QStringLiteral("slow"), {QStringLiteral("x")});
  job.timeProperties[StopRunning] = QStringLiteral("PT1S");
  folder_.Save(job);
  QFile sleep(tmp_.filePath(QStringLiteral("SLEEP")));
  ASSERT_TRUE(sleep.open(QIODevice::WriteOnly));
  sleep.write("3600");  // an hour: only the limit can end it within the wait below
  sleep.close();
  Runner runner(folder_, options_);
  std::future<JobOutcome> run =
      std::async(std::launch::async, [&] { return runner.RunNow(QStringLiteral("slow"), At("2026-12-14 10:00")); });
  ASSERT_EQ(run.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the job was not stopped";
  const JobOutcome o = run.get();
  EXPECT_EQ(o.kind, JobOutcome::Kind::TimedOut) << o.message.toStdString();
  EXPECT_FALSE(folder_.Running(QStringLiteral("slow")));
}

TEST_F(RunnerTest, RunNowHonoursTheOnDemandFlagAndNamesAMissingJob) {
  ScheduledJob job = Job(QStringLiteral("manual"), {QStringLiteral("m")});
  job.flags &= ~FlagBit(TTaskVistaFlag::AllowDemandStart);
  folder_.Save(job);
  Runner runner(folder_, options_);
  EXPECT_EQ(runner.RunNow(QStringLiteral("MANUAL"), At("2026-12-14 10:00")).kind, JobOutcome::Kind::Refused);
  EXPECT_THROW(runner.RunNow(QStringLiteral("nobody"), At("2026-12-14 10:00")), SchedulerError);
}

TEST_F(RunnerTest, TheRunnerProgramNeverRunsJobsAsRoot) {
  folder_.Save(Job(QStringLiteral("w"), {QStringLiteral("w")}));
  QProcess p;
  p.start(QStringLiteral(JOBRUNNER_PROGRAM), {QStringLiteral("--folder"), tmp_.qpath(), QStringLiteral("--at"), QStringLiteral("2026-12-14T09:00")});
  ASSERT_TRUE(p.waitForFinished(60000));
  if (::geteuid() == 0) {
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("does not run as root"));
    EXPECT_TRUE(Calls().isEmpty());
  } else {
    // As the owner of the folder: the script is not the mail engine, so the allow-list refuses it.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(Calls().isEmpty());
  }
}

}  // namespace
}  // namespace orv::scheduler
