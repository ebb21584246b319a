#pragma once
// The job runner: what cron (or a systemd timer) starts every minute. Each pass runs every job
// whose run fell due since the last pass, each at most once, never two instances of one job at
// once (the job's lock), each stopped when it outlives its time limit, and only programs on the
// allow-list. The clock is an argument, so a pass can be tested at any minute.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <chrono>
#include <functional>
#include <optional>

#include "scheduler/job_folder.h"

namespace orv::scheduler {

inline constexpr int64_t kDefaultTimeLimitSeconds = 72 * 3600;
// A run that no pass reached within this long after its time is a missed start: it is made
// late only by a job that asks for it ("Start as soon as possible").
inline constexpr int64_t kOnTimeSeconds = 60;
// How long a pass waits for runner.lock: less than the minute between passes, so passes stuck
// behind one another never pile up.
inline constexpr std::chrono::milliseconds kDefaultPassLockWait = std::chrono::seconds(50);

struct RunnerOptions {
  // Programs a job may start, as paths; compared after resolving links. Empty: none.
  QStringList allowedPrograms;
  QTimeZone zone = QTimeZone::systemTimeZone();
  // Where each event goes besides the runner's log file (may be empty).
  std::function<void(const QString&)> echo;
  // How long a pass waits while another pass holds runner.lock before it gives up.
  std::chrono::milliseconds passLockWait = kDefaultPassLockWait;
};

// What happened to one job in a pass or a run.
struct JobOutcome {
  QString name;
  enum class Kind { Ran, AlreadyRunning, Refused, Failed, TimedOut } kind = Kind::Ran;
  std::optional<int> exitStatus;
  QString message;  // why it was refused, failed or stopped; for a non-zero exit status the
                    // program's first error line (or the status)
};

class Runner {
 public:
  Runner(JobFolder folder, RunnerOptions options);

  // One pass at `now`: deletes the jobs that run no more once their "delete after" delay has
  // passed; picks the enabled jobs with a run in (last pass, now] (the last minute on the first
  // pass, or when the last pass lies in the future; only the last kOnTimeSeconds for a job that
  // does not start missed runs) and those whose restart after a failure is due; records `now`
  // as the last pass, then runs them side by side and waits for them. A job's own last run
  // bounds its window too, so a clock set back never runs a job twice for one due time. Throws
  // SchedulerError (after logging it) when runner.lock stays held past
  // RunnerOptions::passLockWait, the jobs folder cannot be read or the pass cannot be recorded.
  std::vector<JobOutcome> Pass(const QDateTime& now);
  // Runs job `name` now, as the task list's Run does; a job DemandRunRefusal refuses is not
  // started (outcome Refused). Throws SchedulerError when there is no such job.
  JobOutcome RunNow(const QString& name, const QDateTime& now);

  // The program a job action may start: `program` resolved, when it is on the allow-list;
  // nullopt otherwise.
  std::optional<QString> Allowed(const QString& program) const;

 private:
  std::vector<JobOutcome> RunJobs(const std::vector<ScheduledJob>& jobs, const QDateTime& now);
  void Log(const QString& line) const;
  // Logs why the pass ends here and throws SchedulerError with it.
  [[noreturn]] void EndPass(const QString& why) const;
  // Writes a job's run state; a failure is logged, never thrown (jobs may be running).
  void Record(const QString& name, const JobState& state) const;
  // Deletes `job` when it runs no more and its "delete after" delay has passed since its last
  // run time; true when it was deleted.
  bool RemoveWhenExpired(const ScheduledJob& job, const QDateTime& now) const;
  // Whether a restart of `job` after a failed run is due at `now`.
  bool RestartDue(const ScheduledJob& job, const QDateTime& now) const;

  JobFolder folder_;
  RunnerOptions options_;
  mutable bool logProblemTold_ = false;  // a runner.log that cannot be written is said once
};

// Why job `job` is not run on demand ("" when it is): a disabled job, or one that does not
// allow runs on demand. The runner's --run and the task list's Run both ask it.
QString DemandRunRefusal(const ScheduledJob& job);

// A runner.log time: local time with its UTC offset (ISO 8601), so logs of processes in
// different zones can be ordered.
QString LogTime(const QDateTime& t);

// The reason a program gave for failing: the text after "<program>: error: " of the first such
// line in `output` (what the mail engine writes when a run fails); "" when there is none.
QString FirstErrorLine(const QByteArray& output);

// `start` plus `seconds`, or the farthest time point when that lies beyond it.
std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::steady_clock::time_point start, int64_t seconds);

// Why this process must not run jobs of `folder` ("" when it may): never as root, and only as
// the user who owns the jobs folder.
QString RunnerUserProblem(const QString& folder);

}  // namespace orv::scheduler
