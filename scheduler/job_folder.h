#pragma once
// The scheduled jobs of an installation: one folder ("Scheduler" in the program's folder)
// holding one job file per job, each job's run state beside it, the runner's lock and its log.
//
//   Scheduler/<key>.job     the job (job_file.h), written whole or not at all
//   Scheduler/<key>.state   its last run: start time, exit status (written by the runner)
//   Scheduler/<key>.lock    held while the job runs (so one job never runs twice at once)
//   Scheduler/<key>.output  what the job's program wrote (standard output and error) in its last run
//   Scheduler/runner.lock   held by the runner's pass while it picks the due jobs
//   Scheduler/runner.pass   the time of the runner's last pass
//   Scheduler/runner.log    what the runner did, one line per event
//
// <key> is the job's name folded to one case and percent-encoded, so names differing only in
// letter case are one job (looked up case-insensitively) and any name makes a safe file name.
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "scheduler/job.h"

namespace orv::scheduler {

// Status of a job, numbered as the task list shows them ("Unknown", "Disabled", "Queued",
// "Ready", "Running"; the lower numbers belong to the older scheduler generation).
enum class TTaskStatus : int { ts2Unknown = 8, ts2Disabled = 9, ts2Queued = 10, ts2Ready = 11, ts2Running = 12 };
// The task list's text of status value `value` (0 to 12); "" for another value.
QString StatusText(int value);

// What the runner last did with a job.
struct JobState {
  JobState() = default;
  JobState(QDateTime run, std::optional<int> result, QString error)
      : lastRun(std::move(run)), lastResult(result), lastError(std::move(error)) {}

  QDateTime lastRun;           // invalid: never ran
  std::optional<int> lastResult;  // exit status; nullopt while running or when it never ended
  QString lastError;           // why the last run failed: not started, stopped, or its program's
                               // first error line ("" = none)
  int restartsLeft = 0;        // restarts still to make after failed runs
  QDateTime restartAt;         // when the next of them is due (invalid: none)

  // Whether the last run ended and failed.
  bool failed() const { return lastRun.isValid() && (!lastError.isEmpty() || (lastResult && *lastResult != 0)); }
};

class JobFolder {
 public:
  // The folder `folder` (created on first save). Nothing is read until asked.
  explicit JobFolder(QString folder);
  // The jobs folder of the installation in `programFolder`.
  static JobFolder OfInstallation(const QString& programFolder);

  const QString& path() const { return folder_; }
  // The file name stem of job `name`.
  static QString Key(const QString& name);

  // Every readable job, by name. A job file that cannot be read is left out and its message
  // added to `problems` (when given), so one damaged file never hides the others.
  std::vector<ScheduledJob> List(QStringList* problems = nullptr) const;
  // The job named `name` (any letter case); nullopt when there is none. Throws SchedulerError
  // when its file exists but cannot be read.
  std::optional<ScheduledJob> Find(const QString& name) const;
  // Creates or replaces the job of `job.name` (any letter case), whole or not at all. Throws
  // SchedulerError when it cannot be written or the name is empty.
  void Save(const ScheduledJob& job) const;
  // Deletes the job `name` and its state. Throws SchedulerError when there is no such job or it
  // cannot be removed.
  void Remove(const QString& name) const;

  // The run state of job `name` (empty when it never ran).
  JobState State(const QString& name) const;
  // Writes the run state of job `name`, whole or not at all. Throws SchedulerError.
  void SetState(const QString& name, const JobState& state) const;
  // Whether job `name` is running now (its lock is held by a process).
  bool Running(const QString& name) const;
  // The job's status for the task list.
  TTaskStatus Status(const ScheduledJob& job) const;

  QString JobFile(const QString& name) const;
  QString StateFile(const QString& name) const;
  QString LockFile(const QString& name) const;
  QString OutputFile(const QString& name) const;
  QString RunnerLock() const;
  QString RunnerPassFile() const;
  QString RunnerLog() const;

 private:
  void EnsureFolder() const;
  QString folder_;
};

}  // namespace orv::scheduler
