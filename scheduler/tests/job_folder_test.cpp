/*
 * Tests job files and the job folder. A fully populated job must survive WriteJobFile then
 * ReadJobFile unchanged, and each kind of damage must be refused with a SchedulerError that names
 * the problem. The folder tests use a JobFolder on a scratch directory. They save, find and remove
 * jobs by name regardless of case, list past broken or odd entries without losing the good ones,
 * and read back run state and the status that state, flags and a held lock file give.
 */
#include "scheduler/job_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "fileio/file_lock.h"
#include "scheduler/job_file.h"
#include "scheduler/scheduler_error.h"
#include "testsupport/temp_folder.h"

namespace orv::scheduler {
namespace {

// Sets every member away from its default: two actions of different kinds, two trigger types, a
// multi-line comment and non-ASCII text. A round trip that drops or mangles any member then fails
// the equality check.
ScheduledJob FullJob(const QString& name) {
  ScheduledJob job;
  job.name = name;
  job.creator = QStringLiteral("Korvane");
  job.comment = QStringLiteral("Weekly figures\nfor the owners");
  job.account = QStringLiteral("reports");
  job.runLevel = 1;
  JobAction exec;
  exec.program = QStringLiteral("/opt/orvenstar/zintrel");
  exec.arguments = {QStringLiteral("/TaskName=") + name};
  exec.workingDirectory = QStringLiteral("/opt/orvenstar");
  JobAction mail;
  mail.kind = ActionKind::EMail;
  mail.mailTo = QStringLiteral("owner@example.com");
  mail.mailSubject = QStringLiteral("Übersicht");
  job.actions = {exec, mail};
  Trigger weekly;
  weekly.type = TTriggerType::ttWeekly;
  weekly.beginDate = QDate(2026, 12, 14);
  weekly.startTime = QTime(18, 30);
  weekly.details.weeksInterval = 2;
  // The two bits are written to the file as their sum, 34, which a damage case below searches for
  // and replaces.
  weekly.details.daysOfTheWeek = 2 | 32;
  Trigger monthly;
  monthly.type = TTriggerType::ttMonthlyDow;
  monthly.beginDate = QDate(2026, 1, 1);
  monthly.startTime = QTime(6, 0);
  monthly.details = TriggerDetails{.daysOfTheWeek = 32, .months = kAllMonths, .whichWeeks = kLastWeek};
  job.triggers = {weekly, monthly};
  job.timeProperties = {QStringLiteral("PT72H"), QStringLiteral("PT10M"), QStringLiteral("3"), QString(), QStringLiteral("PT1H"), QString()};
  return job;
}

TEST(JobFile, RoundTripKeepsEveryMember) {
  const ScheduledJob job = FullJob(QStringLiteral("Weekly report"));
  EXPECT_EQ(ReadJobFile(WriteJobFile(job), QStringLiteral("x.job")), job);
}

TEST(JobFile, DamagedFilesAreRefusedWithTheReason) {
  const QByteArray good = WriteJobFile(FullJob(QStringLiteral("w")));
  // Returns a copy of the good file with the first occurrence of `from` replaced. The cases
  // therefore depend on the exact spelling WriteJobFile produces, such as the space after each
  // colon, and the EXPECT_GE reports a case whose search text no longer appears.
  auto with = [&](const char* from, const char* to) {
    QByteArray b = good;
    const int at = b.indexOf(from);
    EXPECT_GE(at, 0) << from;
    return b.replace(at, static_cast<int>(qstrlen(from)), to);
  };
  // Each case pairs damaged bytes with a piece of the expected message. For example
  // "daysOfTheWeek": 34 becomes 128, a bit outside the accepted range, and the error must name
  // that field.
  const struct {
    const char* what;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"cut off", good.left(good.size() / 2), "damaged"},
      {"not JSON", QByteArray("hello"), "damaged"},
      {"another format", with("\"orvenstar-job\"", "\"other\""), "is not a job file"},
      {"newer version", with("\"version\": 1", "\"version\": 2"), "newer version"},
      {"trigger type out of range", with("\"type\": 2", "\"type\": 12"), "trigger 1: type"},
      {"day bits out of range", with("\"daysOfTheWeek\": 34", "\"daysOfTheWeek\": 128"), "daysOfTheWeek"},
      {"fractional number", with("\"weeksInterval\": 2", "\"weeksInterval\": 2.5"), "weeksInterval"},
      {"action kind", with("\"kind\": 6", "\"kind\": 3"), "action 2: kind"},
      {"arguments not texts", with("\"arguments\": [", "\"arguments\": [1, "), "arguments"},
      {"missing name", with("\"name\": \"w\"", "\"nome\": \"w\""), "name is missing"},
      {"bad date", with("2026-12-14", "2026-13-14"), "beginDate"},
  };
  // A case fails when reading succeeds, or when the thrown message lacks the expected text; an
  // exception of any other type escapes and fails the whole test.
  for (const auto& c : cases) {
    try {
      ReadJobFile(c.bytes, QStringLiteral("bad.job"));
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SchedulerError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(JobFolder, NamesAreOneJobWhateverTheirCaseAndAnyTextIsASafeFileName) {
  testsupport::TempFolder tmp;
  const JobFolder folder(tmp.filePath(QStringLiteral("Scheduler")));
  folder.Save(FullJob(QStringLiteral("Weekly report")));
  // A name with path separators, a colon and a non-ASCII letter must still map to a file directly
  // inside the folder, as the last check of this block shows.
  ScheduledJob other = FullJob(QStringLiteral("../etc/passwd: Übersicht"));
  folder.Save(other);
  ASSERT_TRUE(folder.Find(QStringLiteral("WEEKLY REPORT")));
  EXPECT_EQ(folder.Find(QStringLiteral("weekly report"))->name, QStringLiteral("Weekly report"));
  EXPECT_EQ(folder.Find(QStringLiteral("../ETC/PASSWD: übersicht"))->name, other.name);
  // Matching is on the whole name, so a prefix of a saved name finds nothing.
  EXPECT_FALSE(folder.Find(QStringLiteral("weekly")));
  EXPECT_TRUE(QFileInfo(folder.JobFile(other.name)).absolutePath() == folder.path());

  // Saving under a name that differs only in case overwrites the existing job instead of adding a
  // third one, and the stored name takes the new spelling.
  ScheduledJob replaced = FullJob(QStringLiteral("weekly REPORT"));
  replaced.comment = QStringLiteral("replaced");
  folder.Save(replaced);
  const std::vector<ScheduledJob> jobs = folder.List();
  ASSERT_EQ(jobs.size(), 2u);
  // Index 1 relies on List returning this job after the one whose name begins with dots.
  EXPECT_EQ(jobs[1].comment, QStringLiteral("replaced"));
  EXPECT_EQ(jobs[1].name, QStringLiteral("weekly REPORT"));

  folder.Remove(QStringLiteral("Weekly Report"));
  EXPECT_EQ(folder.List().size(), 1u);
  // Removing a name that no longer exists throws instead of doing nothing.
  EXPECT_THROW(folder.Remove(QStringLiteral("Weekly Report")), SchedulerError);
}

TEST(JobFolder, ADamagedOrStrangeFileHidesNoOtherJob) {
  testsupport::TempFolder tmp;
  const JobFolder folder(tmp.filePath(QStringLiteral("Scheduler")));
  folder.Save(FullJob(QStringLiteral("good")));
  // JobFile only builds the path, so the test can put raw bytes where a job named "bad" would
  // live; these bytes are a JSON object cut off before its end.
  QFile bad(folder.JobFile(QStringLiteral("bad")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("{\"format\": \"orvenstar-job\"");
  bad.close();
  // A FIFO where a job file belongs must not hang the list.
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder.JobFile(QStringLiteral("pipe"))).constData(), 0600), 0);
  // A file whose name does not belong to the job it holds (copied by hand) is refused.
  QFile::copy(folder.JobFile(QStringLiteral("good")), folder.JobFile(QStringLiteral("copy")));
  QStringList problems;
  // Problems are collected instead of thrown, so the one good job still lists next to the cut-off
  // file and the misnamed copy.
  const std::vector<ScheduledJob> jobs = folder.List(&problems);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].name, QStringLiteral("good"));
  EXPECT_EQ(problems.size(), 2) << problems.join(QLatin1Char('\n')).toStdString();  // the FIFO is no file: not listed
  // Find on a single broken name throws, unlike List, which only reports it.
  EXPECT_THROW(folder.Find(QStringLiteral("bad")), SchedulerError);
  EXPECT_THROW(folder.Find(QStringLiteral("pipe")), SchedulerError);
}

TEST(JobFolder, StateAndStatus) {
  testsupport::TempFolder tmp;
  const JobFolder folder(tmp.filePath(QStringLiteral("Scheduler")));
  ScheduledJob job = FullJob(QStringLiteral("w"));
  folder.Save(job);
  // A job that has never run has an invalid lastRun.
  EXPECT_FALSE(folder.State(job.name).lastRun.isValid());
  const QDateTime when(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
  folder.SetState(job.name, JobState{when, 1, QStringLiteral("oops")});
  // State finds the job with a name that differs in case from the saved one.
  const JobState s = folder.State(QStringLiteral("W"));
  EXPECT_EQ(s.lastRun, when);
  EXPECT_EQ(s.lastResult, 1);
  EXPECT_EQ(s.lastError, QStringLiteral("oops"));
  EXPECT_EQ(folder.Status(job), TTaskStatus::ts2Ready);
  {
    // Holding the job's lock file from outside is enough for Status to report the job as running;
    // the lock is released when `held` leaves this scope.
    const std::optional<fileio::FileLock> held = fileio::FileLock::TryLock(folder.LockFile(job.name));
    ASSERT_TRUE(held);
    EXPECT_EQ(folder.Status(job), TTaskStatus::ts2Running);
  }
  // With Enabled cleared, and the lock already released, Status reports the job as disabled.
  job.flags &= ~FlagBit(TTaskVistaFlag::Enabled);
  EXPECT_EQ(folder.Status(job), TTaskStatus::ts2Disabled);
  // StatusText turns a status number into its text, and gives an empty string for a number it does
  // not know, such as 13.
  EXPECT_EQ(StatusText(static_cast<int>(TTaskStatus::ts2Running)), QStringLiteral("Running"));
  EXPECT_EQ(StatusText(3), QStringLiteral("Has not run"));
  EXPECT_EQ(StatusText(13), QString());
}

}  // namespace
}  // namespace orv::scheduler
