#include "scheduler/runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <limits>

#include "fileio/file_lock.h"
#include "scheduler/scheduler_error.h"
#include "scheduler/job_file.h"
#include "testsupport/process.h"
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
    const QLatin1String text(local);
    const QDateTime n = QDateTime::fromString(text, QLatin1String(text.size() > 16 ? "yyyy-MM-dd HH:mm:ss" : "yyyy-MM-dd HH:mm"));
    return QDateTime(n.date(), n.time(), kBerlin);
  }
  QString RunnerLog() const {
    QFile f(folder_.RunnerLog());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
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
  sleep.write("60");
  sleep.close();
  Runner runner(folder_, options_);
  const auto start = std::chrono::steady_clock::now();
  const JobOutcome o = runner.RunNow(QStringLiteral("slow"), At("2026-12-14 10:00"));
  EXPECT_EQ(o.kind, JobOutcome::Kind::TimedOut) << o.message.toStdString();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));  // not the 60 s it wanted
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

TEST_F(RunnerTest, AClockSetBackNeverRunsAJobTwiceForOneDueTime) {
  ScheduledJob job = Job(QStringLiteral("ten"), {QStringLiteral("ten")});
  job.triggers[0].startTime = QTime(10, 0);
  folder_.Save(job);
  Runner runner(folder_, options_);
  const struct {
    const char* at;
    size_t runs;
  } passes[] = {{"2026-12-14 10:00", 1}, {"2026-12-14 10:30", 0}, {"2026-12-14 09:59:30", 0}, {"2026-12-14 10:00", 0},
                // the next day's run still happens
                {"2026-12-15 10:00", 1}};
  for (const auto& p : passes) EXPECT_EQ(runner.Pass(At(p.at)).size(), p.runs) << p.at;
  EXPECT_EQ(Calls(), (QStringList{QStringLiteral("ten"), QStringLiteral("ten")}));
}

TEST_F(RunnerTest, ADurationPastAYearIsRefusedWhenTheJobIsReadWithTheReasonLogged) {
  const struct {
    const char* stopAfter;
    bool refused;
  } cases[] = {{"P366D", false}, {"P367D", true}, {"P200000D", true}, {"PT9999999999999999999999H", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stopAfter);
    ScheduledJob job = Job(QStringLiteral("long"), {QStringLiteral("x")});
    job.timeProperties[StopRunning] = QLatin1String(c.stopAfter);
    folder_.Save(job);
    QStringList problems;
    EXPECT_EQ(folder_.List(&problems).size(), c.refused ? 0u : 1u);
    ASSERT_EQ(problems.size(), c.refused ? 1 : 0);
    if (c.refused) {
      EXPECT_TRUE(problems[0].contains(QLatin1String(c.stopAfter))) << problems[0].toStdString();
      EXPECT_TRUE(problems[0].contains(QStringLiteral("longer than the longest allowed"))) << problems[0].toStdString();
      EXPECT_THROW(ReadJobFile(WriteJobFile(job), QStringLiteral("long.job")), SchedulerError);
    }
  }
  // Read by a pass: the job does not run and the log says why.
  QFile(tmp_.filePath(QStringLiteral("calls.txt"))).remove();
  Runner runner(folder_, options_);
  runner.Pass(At("2026-12-14 08:59"));
  EXPECT_TRUE(runner.Pass(At("2026-12-14 09:00")).empty());
  EXPECT_TRUE(Calls().isEmpty());
  EXPECT_TRUE(RunnerLog().contains(QStringLiteral("PT9999999999999999999999H"))) << RunnerLog().toStdString();
}

TEST(RunnerDeadline, SaturatesInsteadOfWrappingIntoThePast) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const struct {
    int64_t seconds;
    Clock::time_point expected;
  } cases[] = {{5, start + std::chrono::seconds(5)},
               {kDefaultTimeLimitSeconds, start + std::chrono::seconds(kDefaultTimeLimitSeconds)},
               {kLongestDurationSeconds, start + std::chrono::seconds(kLongestDurationSeconds)},
               {int64_t{200000} * 86400, Clock::time_point::max()},
               {std::numeric_limits<int64_t>::max(), Clock::time_point::max()},
               {0, start}};
  for (const auto& c : cases) EXPECT_EQ(DeadlineAfter(start, c.seconds), c.expected) << c.seconds;
}

// A FIFO where the runner keeps its last pass or its log: the pass runs in a child process, so a
// pass that hangs ends the test instead of blocking it; it must end by itself, say why, and
// leave the next pass able to run.
TEST_F(RunnerTest, AFifoInPlaceOfTheRunnersFilesNeverHangsAPass) {
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {{"runner.pass", "runner.pass is not a regular file"}, {"runner.log", "runner.log is not a regular file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString name = QLatin1String(c.file);
    const JobFolder folder(tmp_.filePath(name + QStringLiteral("-case")));
    QFile(tmp_.filePath(QStringLiteral("calls.txt"))).remove();
    folder.Save(Job(QStringLiteral("a"), {name}));
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(folder.path()).filePath(name)).constData(), 0600), 0);
    const QString echoed = tmp_.filePath(name + QStringLiteral("-echo.txt"));
    RunnerOptions options = options_;
    options.echo = [echoed](const QString& line) {
      QFile f(echoed);
      if (f.open(QIODevice::Append)) f.write((line + QLatin1Char('\n')).toUtf8());
    };
    const int status = testsupport::RunInChild([&] {
      try {
        const std::vector<JobOutcome> ran = Runner(folder, options).Pass(At("2026-12-14 09:00"));
        return ran.size() == 1 && ran[0].kind == JobOutcome::Kind::Ran ? 0 : 1;
      } catch (const SchedulerError&) {
        return 2;
      }
    });
    EXPECT_EQ(status, 0) << "the pass hung, failed or ran no job";
    QFile echo(echoed);
    ASSERT_TRUE(echo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(echo.readAll()).contains(QLatin1String(c.reason)));
    EXPECT_EQ(Calls(), QStringList{name});
    // The next pass (in this process: it must not hang either) runs the next day's job.
    const std::vector<JobOutcome> next = Runner(folder, options).Pass(At("2026-12-15 09:00"));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(Calls(), (QStringList{name, name}));
  }
}

TEST_F(RunnerTest, APassWaitsForRunnerLockOnlyUpToItsLimit) {
  folder_.Save(Job(QStringLiteral("a"), {QStringLiteral("a")}));
  RunnerOptions options = options_;
  options.passLockWait = std::chrono::milliseconds(200);
  Runner runner(folder_, options);
  {
    QDir().mkpath(folder_.path());
    const std::optional<fileio::FileLock> held = fileio::FileLock::TryLock(folder_.RunnerLock());
    ASSERT_TRUE(held);
    EXPECT_THROW(runner.Pass(At("2026-12-14 09:00")), SchedulerError);
    EXPECT_TRUE(Calls().isEmpty());
    EXPECT_TRUE(RunnerLog().contains(QStringLiteral("pass ended: another pass has held"))) << RunnerLog().toStdString();
  }
  // Released: the next pass runs what fell due meanwhile.
  EXPECT_EQ(runner.Pass(At("2026-12-14 09:00")).size(), 1u);
  EXPECT_EQ(Calls(), QStringList{QStringLiteral("a")});
}

}  // namespace
}  // namespace orv::scheduler
