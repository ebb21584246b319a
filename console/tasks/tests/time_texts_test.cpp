/*
 * Checks that ParseTimeText turns a list entry's text into a duration string and that GetTimeIndex
 * finds a duration's position in each entry list. It also checks that MailingJob passes the whole
 * task name to the engine as one argument, marks the job as the console's, and comes back equal
 * after the job file is written and read.
 */
#include "console/tasks/time_texts.h"

#include <gtest/gtest.h>

#include "console/tasks/mailing_job.h"
#include "scheduler/job_file.h"

namespace orv::console {
namespace {

TEST(TimeTexts, ListEntriesAndDurations) {
  const struct {
    const char* text;
    const char* duration;
  } parse[] = {{"1 hour", "PT1H"}, {"3 days", "P3D"}, {"10 minutes", "PT10M"}, {"Immediately", "Immediately"},
               {"0", "0"}, {"", ""}, {"90 days", "P90D"}, {"2 hours", "PT2H"}};
  // Texts without a unit, such as "Immediately", "0" and the empty text, come back as they were.
  for (const auto& p : parse) EXPECT_EQ(ParseTimeText(QLatin1String(p.text)), QLatin1String(p.duration)) << p.text;

  const struct {
    const QStringList* list;
    const char* duration;
    int index;
  } find[] = {{&StopRunningEntries(), "PT1H", 0},    {&IdleWaitEntries(), "PT1H", 6},      {&DeleteAfterEntries(), "P90D", 2},
              {&RestartIntervalEntries(), "PT10M", 2}, {&StopRunningEntries(), "PT72H", -1}, {&StopRunningEntries(), "", -1},
              {&DeleteAfterEntries(), "Immediately", 0}, {&StopRunningEntries(), "P3D", 6}};
  // -1 means the duration is in no entry. "P3D" is found at index 6 of StopRunningEntries, while
  // the same span written as "PT72H" is not.
  for (const auto& f : find) EXPECT_EQ(GetTimeIndex(*f.list, QLatin1String(f.duration)), f.index) << f.duration;
}

TEST(MailingJob, TheEngineGetsTheWholeNameAsOneArgument) {
  scheduler::Trigger t;
  t.type = scheduler::TTriggerType::ttDaily;
  t.beginDate = QDate(2026, 12, 14);
  t.details.daysInterval = 1;
  // The double blank in the name must reach the argument unchanged.
  const scheduler::ScheduledJob job = MailingJob(QStringLiteral("Weekly  Sales"), QStringLiteral("/opt/orvenstar"), QStringLiteral("c"), t);
  ASSERT_EQ(job.actions.size(), 1u);
  EXPECT_EQ(job.actions[0].program, QStringLiteral("/opt/orvenstar/zintrel"));
  EXPECT_EQ(job.actions[0].arguments, QStringList{QStringLiteral("/TaskName=Weekly  Sales")});
  EXPECT_TRUE(IsConsoleJob(job));
  scheduler::ScheduledJob other = job;
  other.creator = QStringLiteral("KORVANE");
  // The creator is compared ignoring letter case; the next case shows it must match whole, not
  // just as a prefix.
  EXPECT_TRUE(IsConsoleJob(other));
  other.creator = QStringLiteral("Korvane2");
  EXPECT_FALSE(IsConsoleJob(other));
  // Every field of the job, including its trigger and action, must survive the job file round
  // trip.
  EXPECT_EQ(scheduler::ReadJobFile(scheduler::WriteJobFile(job), QStringLiteral("j")), job);
}

}  // namespace
}  // namespace orv::console
