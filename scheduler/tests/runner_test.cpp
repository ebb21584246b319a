/*
 * Drives Runner against a JobFolder in a scratch directory, with a shell script as the only
 * allowed program. Each pass is checked through the script's calls.txt, the job state files and
 * the runner log. A pass at a given instant runs what fell due since the previous pass, records
 * state, restarts failures, deletes expired one-time jobs and writes stamped log lines; RunNow
 * runs one job on demand and applies its own refusals. The free functions for the error line, log
 * time and deadline arithmetic are tested on their own, and the built runner program is started as
 * a process to check that it refuses to run as root.
 */
#include "scheduler/runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <chrono>
#include <future>
#include <limits>

#include "fileio/file_lock.h"
#include "scheduler/scheduler_error.h"
#include "scheduler/job_file.h"
#include "testsupport/process.h"
#include "testsupport/temp_folder.h"

namespace orv::scheduler {
namespace {

// Every local time in these tests is read in this zone, which SetUp also hands to the runner, so
// due times and At() agree.
const QTimeZone kBerlin("Europe/Berlin");

// A program for jobs: writes each argument it got on a line of "calls.txt" in its working
// folder, then sleeps as long as its SLEEP file says.
class RunnerTest : public ::testing::Test {
 protected:
  // The script exits 3 on every run, so each of its runs counts as failed; at first only its own
  // path is on the allow-list.
  void SetUp() override {
    program_ = Script("job.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> calls.txt; done\n"
                                "[ -f SLEEP ] && sleep \"$(cat SLEEP)\"\nexit 3\n");
    options_.allowedPrograms = {program_};
    options_.zone = kBerlin;
  }

  // An executable shell script `name` in the scratch folder running `body`; its path.
  QString Script(const char* name, const char* body) {
    // The file is made executable for its owner, because the runner starts it directly.
    const QString path = tmp_.filePath(QLatin1String(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("#!/bin/sh\n") + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }

  // Builds a daily job that runs at 09:00 from 1 December 2026 with one action. An empty `program`
  // means the test script, and the working folder is the scratch folder, so the script's calls.txt
  // lands where Calls() reads it.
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
  // Returns every argument the script received, across all runs and in order; a missing file means
  // no run happened.
  QStringList Calls() const {
    QFile f(tmp_.filePath(QStringLiteral("calls.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // Inputs of 16 characters use the minute format and longer ones the seconds format, so
  // "2026-12-14 09:59:30" keeps its seconds; the parsed wall time is then placed in Berlin rather
  // than in the machine's zone.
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
  // Declared after tmp_ so that its path is built from an already created scratch folder, since
  // members are initialized in declaration order.
  JobFolder folder_{tmp_.filePath(QStringLiteral("Scheduler"))};
};

TEST_F(RunnerTest, ADueJobRunsOnceWithItsArgumentsWhole) {
  // The second argument holds shell syntax. Seeing it arrive unchanged in calls.txt shows that
  // arguments reach the program as a list and are not passed through a shell.
  folder_.Save(Job(QStringLiteral("Weekly report"), {QStringLiteral("/TaskName=Weekly report"), QStringLiteral("$HOME; rm -rf x")}));
  Runner runner(folder_, options_);
  EXPECT_TRUE(runner.Pass(At("2026-12-14 08:59")).empty());  // first pass: nothing due in the last minute
  // The job is due at 09:00 and the pass is at 09:00 exactly, so a run time equal to the pass
  // instant counts as due.
  const std::vector<JobOutcome> ran = runner.Pass(At("2026-12-14 09:00"));
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].kind, JobOutcome::Kind::Ran);
  EXPECT_EQ(ran[0].exitStatus, 3);
  EXPECT_EQ(Calls(), (QStringList{QStringLiteral("/TaskName=Weekly report"), QStringLiteral("$HOME; rm -rf x")}));
  EXPECT_TRUE(runner.Pass(At("2026-12-14 09:01")).empty());  // the same run is not made twice
  // A lower-case name still finds the job's state.
  const JobState state = folder_.State(QStringLiteral("weekly report"));
  EXPECT_EQ(state.lastRun, At("2026-12-14 09:00"));
  EXPECT_EQ(state.lastResult, 3);
}

TEST_F(RunnerTest, APassAfterADowntimeRunsEachMissedJobOnceWhenItAsksForIt) {
  // "Start as soon as possible after a scheduled start is missed": only a job with the flag
  // catches up; a disabled one never runs.
  const auto save = [&](const char* name, bool catchUp, bool enabled) {
    // Each job gets its own name as its only argument, so calls.txt shows which jobs ran.
    ScheduledJob job = Job(QLatin1String(name), {QLatin1String(name)});
    if (catchUp) job.flags |= FlagBit(TTaskVistaFlag::StartWhenAvailable);
    if (!enabled) job.flags &= ~FlagBit(TTaskVistaFlag::Enabled);
    folder_.Save(job);
  };
  save("catches up", true, true);
  save("misses", false, true);
  save("disabled", true, false);
  Runner runner(folder_, options_);
  // This pass falls on no run time, so it starts nothing and only sets where the next pass begins
  // looking.
  runner.Pass(At("2026-12-10 12:00"));
  const std::vector<JobOutcome> ran = runner.Pass(At("2026-12-14 08:00"));  // four runs missed
  ASSERT_EQ(ran.size(), 1u);
  // Several runs were missed, yet the catching-up job starts only once, and the job without
  // StartWhenAvailable does not start at all.
  EXPECT_EQ(Calls(), QStringList{QStringLiteral("catches up")});
  // On time, the job without the flag runs as well.
  EXPECT_EQ(runner.Pass(At("2026-12-14 09:00")).size(), 2u);
  // The catching-up job runs again on time, so a catch-up run does not use up the next scheduled
  // run.
  EXPECT_EQ(Calls(), (QStringList{QStringLiteral("catches up"), QStringLiteral("catches up"), QStringLiteral("misses")}));
}

TEST_F(RunnerTest, AFailedRunKeepsItsProgramsReasonInTheStateAndTheLog) {
  // A program that fails the way the mail engine does: progress, its error line, more lines.
  const QString engine = Script("engine.sh", "echo 'engine: exporting'\necho 'engine: error: recipient ID 3 is no address' >&2\n"
                                             "echo 'engine: error: a later line'\nexit 1\n");
  // The engine script has to be on the allow-list as well; otherwise it would be refused instead
  // of failing.
  options_.allowedPrograms << engine;
  folder_.Save(Job(QStringLiteral("fails"), {}, engine));
  folder_.Save(Job(QStringLiteral("silent"), {QStringLiteral("x")}));  // exit 3, says nothing
  Runner runner(folder_, options_);
  runner.Pass(At("2026-12-14 08:59"));
  const std::vector<JobOutcome> ran = runner.Pass(At("2026-12-14 09:00"));
  ASSERT_EQ(ran.size(), 2u);

  const JobState fails = folder_.State(QStringLiteral("fails"));
  EXPECT_EQ(fails.lastResult, 1);
  // The reason is the text after the program's "error:" prefix on the first such line, which came
  // from standard error here; the later error line is ignored.
  EXPECT_EQ(fails.lastError, QStringLiteral("recipient ID 3 is no address"));
  EXPECT_TRUE(fails.failed());
  const JobState silent = folder_.State(QStringLiteral("silent"));
  EXPECT_EQ(silent.lastResult, 3);
  EXPECT_TRUE(silent.lastError.isEmpty());
  // A nonzero exit status counts as a failure even when no error text was found.
  EXPECT_TRUE(silent.failed());

  QFile log(folder_.RunnerLog());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The log line joins the job name, the exit status and the reason; for a run without a reason
  // the line ends at the status.
  EXPECT_TRUE(lines.filter(QStringLiteral("fails: ended with exit status 1: recipient ID 3 is no address")).size() == 1)
      << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines.filter(QStringLiteral("silent: ended with exit status 3")).size() == 1);
  // Every line starts with its local time and UTC offset, so logs of different zones order.
  static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d) "));
  ASSERT_FALSE(lines.isEmpty());
  for (const QString& line : lines) {
    EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    // The first space-separated field must parse as an ISO time that carries a zone, not as a
    // local time; a stamp without its offset would fail this.
    const QDateTime at = QDateTime::fromString(line.section(QLatin1Char(' '), 0, 0), Qt::ISODate);
    EXPECT_TRUE(at.isValid() && at.timeSpec() != Qt::LocalTime) << line.toStdString();
  }
}

TEST(RunnerText, FirstErrorLineAndLogTime) {
  struct Case {
    const char* output;
    const char* reason;
  } cases[] = {
      {"zintrel: exporting\nzintrel: error: Task \"w\" (ID 1): bad\nzintrel: error: later\n", "Task \"w\" (ID 1): bad"},
      {"zintrel: smtp 550 error: no\n", ""},  // not an error line of the program's own
      {"no errors at all\n", ""},
      {"", ""},
      {"jobrunner: error: the first   \r\n", "the first"},
  };
  // Only a line whose "error:" follows directly after the leading program name and colon counts,
  // as the smtp case shows, where other text stands between them; trailing blanks and a carriage
  // return are cut off.
  for (const Case& c : cases) EXPECT_EQ(FirstErrorLine(QByteArray(c.output)), QString::fromUtf8(c.reason)) << c.output;
  const QDateTime t(QDate(2026, 7, 1), QTime(12, 0), QTimeZone::utc());
  // LogTime writes the instant in the machine's local time together with its offset, so parsing it
  // back gives the same instant and the local offset for that date.
  const QDateTime back = QDateTime::fromString(LogTime(t), Qt::ISODate);
  EXPECT_EQ(back, t);
  EXPECT_EQ(back.offsetFromUtc(), t.toLocalTime().offsetFromUtc());
}

TEST_F(RunnerTest, AFailedRunIsRestartedAsItsSettingsAsk) {
  ScheduledJob job = Job(QStringLiteral("retry"), {QStringLiteral("r")});  // exits 3
  // Restarts are asked for by setting both an interval and a count. This job fails on every run
  // because the script exits 3.
  job.timeProperties[RestartInterval] = QStringLiteral("PT5M");
  job.timeProperties[RestartCount] = QStringLiteral("2");
  folder_.Save(job);
  folder_.Save(Job(QStringLiteral("once"), {QStringLiteral("o")}));  // no restarts asked
  Runner runner(folder_, options_);
  runner.Pass(At("2026-12-14 08:59"));
  struct Step {
    const char* at;
    int runs;           // jobs started by the pass
    int restartsLeft;   // of "retry" afterwards
  } steps[] = {{"2026-12-14 09:00", 2, 2}, {"2026-12-14 09:04", 0, 2}, {"2026-12-14 09:06", 1, 1},
               {"2026-12-14 09:10", 0, 1}, {"2026-12-14 09:12", 1, 0}, {"2026-12-14 09:30", 0, 0}};
  // At 09:00 both jobs fail and "retry" keeps its two restarts. 09:04 is less than five minutes
  // after that run, so nothing starts. 09:06 uses one restart, 09:10 waits, 09:12 uses the last
  // one, and at 09:30 none are left. "once" asks for none and stays at 0 throughout.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    EXPECT_EQ(runner.Pass(At(s.at)).size(), static_cast<size_t>(s.runs));
    EXPECT_EQ(folder_.State(QStringLiteral("retry")).restartsLeft, s.restartsLeft);
    EXPECT_EQ(folder_.State(QStringLiteral("once")).restartsLeft, 0);
  }
  // The three "r" lines are the scheduled run and its two restarts.
  EXPECT_EQ(Calls(), (QStringList{QStringLiteral("o"), QStringLiteral("r"), QStringLiteral("r"), QStringLiteral("r")}));
}

TEST_F(RunnerTest, AJobThatRunsNoMoreIsDeletedAfterItsDelay) {
  const auto once = [&](const char* name, const QString& deleteAfter) {
    ScheduledJob job = Job(QLatin1String(name), {QLatin1String(name)});
    // With ttOnce and the 09:00 start time from Job(), the only run is on 14 December at 09:00.
    job.triggers[0].type = TTriggerType::ttOnce;
    job.triggers[0].beginDate = QDate(2026, 12, 14);
    job.timeProperties[DeleteAfter] = deleteAfter;
    folder_.Save(job);
  };
  once("after 30 days", QStringLiteral("P30D"));
  once("kept", QString());
  once("immediately", QStringLiteral("Immediately"));  // the list's entry that names no duration
  ScheduledJob daily = Job(QStringLiteral("daily"), {QStringLiteral("d")});
  daily.timeProperties[DeleteAfter] = QStringLiteral("P30D");
  folder_.Save(daily);
  Runner runner(folder_, options_);
  runner.Pass(At("2026-12-14 08:59"));
  // All four jobs run at 09:00, the daily one included.
  EXPECT_EQ(runner.Pass(At("2026-12-14 09:00")).size(), 4u);
  // 08:59 on 13 January is a minute short of 30 days after the run, so nothing is deleted yet.
  EXPECT_TRUE(runner.Pass(At("2027-01-13 08:59")).empty());
  EXPECT_TRUE(folder_.Find(QStringLiteral("after 30 days")));
  runner.Pass(At("2027-01-13 09:00"));  // 30 days after its one run time
  // Deleting a job removes its state file as well as the job file.
  EXPECT_FALSE(folder_.Find(QStringLiteral("after 30 days")));
  EXPECT_FALSE(QFile::exists(folder_.StateFile(QStringLiteral("after 30 days"))));
  // An empty delay keeps the job, a value that names no duration keeps it, and a job that still
  // has runs ahead is kept whatever its delay.
  for (const char* stays : {"kept", "immediately", "daily"}) EXPECT_TRUE(folder_.Find(QLatin1String(stays))) << stays;
}

TEST_F(RunnerTest, ProgramsOffTheAllowListAreNotStarted) {
  // The copy has the same content as the allowed script but is a different file, and it is
  // refused, so the allow-list compares files, not contents. A symbolic link to the allowed file
  // is accepted.
  QFile::copy(program_, tmp_.filePath(QStringLiteral("other.sh")));
  QFile(tmp_.filePath(QStringLiteral("other.sh"))).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  const QString link = tmp_.filePath(QStringLiteral("link.sh"));
  ASSERT_TRUE(QFile::link(program_, link));
  Runner runner(folder_, options_);
  EXPECT_TRUE(runner.Allowed(link));  // the same program under another name
  EXPECT_FALSE(runner.Allowed(tmp_.filePath(QStringLiteral("other.sh"))));
  EXPECT_FALSE(runner.Allowed(QStringLiteral("/bin/sh")));
  // A path that does not exist is refused, not thrown on.
  EXPECT_FALSE(runner.Allowed(tmp_.filePath(QStringLiteral("missing"))));

  folder_.Save(Job(QStringLiteral("sneaky"), {}, QStringLiteral("/bin/sh")));
  // RunNow also checks the allow-list, and records the refusal in the job's state.
  const JobOutcome o = runner.RunNow(QStringLiteral("sneaky"), At("2026-12-14 10:00"));
  EXPECT_EQ(o.kind, JobOutcome::Kind::Refused);
  EXPECT_TRUE(Calls().isEmpty());
  EXPECT_TRUE(folder_.State(QStringLiteral("sneaky")).lastError.contains(QStringLiteral("allow-list")));
}

TEST_F(RunnerTest, ARunningJobIsNotStartedAgain) {
  folder_.Save(Job(QStringLiteral("busy"), {QStringLiteral("x")}));
  Runner runner(folder_, options_);
  // The test holds the job's lock the way a running job would, and RunNow must notice it and leave
  // the script unstarted.
  const std::optional<fileio::FileLock> held = fileio::FileLock::TryLock(folder_.LockFile(QStringLiteral("busy")));
  ASSERT_TRUE(held);
  const JobOutcome o = runner.RunNow(QStringLiteral("busy"), At("2026-12-14 10:00"));
  EXPECT_EQ(o.kind, JobOutcome::Kind::AlreadyRunning);
  EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(RunnerTest, AJobPastItsTimeLimitIsStopped) {
  ScheduledJob job = Job(QStringLiteral("slow"), {QStringLiteral("x")});
  // The limit is one second, while the SLEEP file written below makes the script sleep for an hour
  // before it exits.
  job.timeProperties[StopRunning] = QStringLiteral("PT1S");
  folder_.Save(job);
  QFile sleep(tmp_.filePath(QStringLiteral("SLEEP")));
  ASSERT_TRUE(sleep.open(QIODevice::WriteOnly));
  sleep.write("3600");  // an hour: only the limit can end it within the wait below
  sleep.close();
  Runner runner(folder_, options_);
  // Runs on another thread, so the test can give up after two minutes instead of hanging if the
  // limit is not enforced.
  std::future<JobOutcome> run =
      std::async(std::launch::async, [&] { return runner.RunNow(QStringLiteral("slow"), At("2026-12-14 10:00")); });
  ASSERT_EQ(run.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the job was not stopped";
  const JobOutcome o = run.get();
  EXPECT_EQ(o.kind, JobOutcome::Kind::TimedOut) << o.message.toStdString();
  // Once the job has been stopped, its lock is free again.
  EXPECT_FALSE(folder_.Running(QStringLiteral("slow")));
}

TEST_F(RunnerTest, RunNowRefusesADisabledJobAndOneNotOnDemandAndNamesAMissingJob) {
  struct Case {
    const char* name;
    uint32_t cleared;
    const char* why;
  } cases[] = {{"manual", FlagBit(TTaskVistaFlag::AllowDemandStart), "does not allow runs on demand"},
               {"switched off", FlagBit(TTaskVistaFlag::Enabled), "is disabled"}};
  Runner runner(folder_, options_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScheduledJob job = Job(QLatin1String(c.name), {QLatin1String(c.name)});
    // Each refusal comes from clearing one flag of the defaults; a fresh job from Job() is refused
    // for nothing, as the check after the loop shows.
    job.flags &= ~c.cleared;
    folder_.Save(job);
    EXPECT_TRUE(DemandRunRefusal(job).contains(QLatin1String(c.why)));
    // The name is passed in upper case, so the refusal comes only after a lookup that ignores
    // case.
    const JobOutcome o = runner.RunNow(QLatin1String(c.name).toString().toUpper(), At("2026-12-14 10:00"));
    EXPECT_EQ(o.kind, JobOutcome::Kind::Refused);
    EXPECT_TRUE(o.message.contains(QLatin1String(c.why))) << o.message.toStdString();
  }
  EXPECT_TRUE(Calls().isEmpty());
  EXPECT_TRUE(DemandRunRefusal(Job(QStringLiteral("fine"), {})).isEmpty());
  // A missing job throws, whereas a refused one returns an outcome.
  EXPECT_THROW(runner.RunNow(QStringLiteral("nobody"), At("2026-12-14 10:00")), SchedulerError);
}

TEST_F(RunnerTest, TheRunnerProgramNeverRunsJobsAsRoot) {
  folder_.Save(Job(QStringLiteral("w"), {QStringLiteral("w")}));
  QProcess p;
  // JOBRUNNER_PROGRAM is the path of the built runner program, supplied as a macro; it is given a
  // pass instant at which the daily 09:00 job is due.
  p.start(QStringLiteral(JOBRUNNER_PROGRAM), {QStringLiteral("--folder"), tmp_.qpath(), QStringLiteral("--at"), QStringLiteral("2026-12-14T09:00")});
  ASSERT_TRUE(p.waitForFinished(60000));
  // Which branch runs depends on the user running the tests: as root, the program must quit with
  // status 2 before running anything.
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
  // The 10:00 run starts once. When the clock goes back to 09:59:30 and then reaches 10:00 again,
  // that same due time is not run a second time, while the next day's 10:00 run still is.
  for (const auto& p : passes) EXPECT_EQ(runner.Pass(At(p.at)).size(), p.runs) << p.at;
  EXPECT_EQ(Calls(), (QStringList{QStringLiteral("ten"), QStringLiteral("ten")}));
}

TEST_F(RunnerTest, ADurationPastAYearIsRefusedWhenTheJobIsReadWithTheReasonLogged) {
  // P366D is accepted and P367D refused, so the limit lies between the two. The last value is far
  // beyond a 64-bit integer and must also be refused, not wrapped around.
  const struct {
    const char* stopAfter;
    bool refused;
  } cases[] = {{"P366D", false}, {"P367D", true}, {"P200000D", true}, {"PT9999999999999999999999H", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stopAfter);
    ScheduledJob job = Job(QStringLiteral("long"), {QStringLiteral("x")});
    job.timeProperties[StopRunning] = QLatin1String(c.stopAfter);
    // Every case saves under the same name, so each save overwrites the previous one, and the job
    // left for the pass below carries the oversized value.
    folder_.Save(job);
    QStringList problems;
    // A refused job is left out of the list, and its reported problem names both the value and the
    // reason.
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
  // The pass reads the same refused job, starts nothing, and writes the bad value into the runner
  // log.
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
  // Durations up to the longest allowed are added exactly. 200000 days and the largest int64 give
  // the latest representable time point instead of overflowing into the past, and zero gives the
  // start itself.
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
    // Each case gets its own folder, so the FIFO left by one case does not affect the other.
    const JobFolder folder(tmp_.filePath(name + QStringLiteral("-case")));
    QFile(tmp_.filePath(QStringLiteral("calls.txt"))).remove();
    folder.Save(Job(QStringLiteral("a"), {name}));
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(folder.path()).filePath(name)).constData(), 0600), 0);
    const QString echoed = tmp_.filePath(name + QStringLiteral("-echo.txt"));
    RunnerOptions options = options_;
    // The echo hook runs inside the child process, so it appends to a file that the parent can
    // read once the child has ended.
    options.echo = [echoed](const QString& line) {
      QFile f(echoed);
      if (f.open(QIODevice::Append)) f.write((line + QLatin1Char('\n')).toUtf8());
    };
    // The child's exit status 0 means exactly one job ran, 1 means another outcome, and 2 means a
    // SchedulerError.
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
    // The pass must report the FIFO through the echo hook rather than block on opening it.
    EXPECT_TRUE(QString::fromUtf8(echo.readAll()).contains(QLatin1String(c.reason)));
    // The job's argument is the file's name, so calls.txt shows which case ran.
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
  // A short wait keeps the pass that is refused below quick.
  options.passLockWait = std::chrono::milliseconds(200);
  Runner runner(folder_, options);
  {
    QDir().mkpath(folder_.path());
    const std::optional<fileio::FileLock> held = fileio::FileLock::TryLock(folder_.RunnerLock());
    ASSERT_TRUE(held);
    // Once the wait ends, the pass gives up with a SchedulerError, and the runner log says that
    // another pass held the lock.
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
