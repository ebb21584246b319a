#include "scheduler/runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "fileio/file_lock.h"
#include "fileio/whole_file.h"
#include "scheduler/schedule.h"
#include "scheduler/scheduler_error.h"

extern char** environ;

namespace orv::scheduler {

namespace {

constexpr int kTermGraceSeconds = 10;  // between SIGTERM and SIGKILL for a job past its limit

int64_t TimeLimit(const ScheduledJob& job) {
  const std::optional<int64_t> s = DurationSeconds(job.timeProperties.value(StopRunning));
  return s && *s > 0 ? *s : kDefaultTimeLimitSeconds;
}

// A started job: its process, its lock and its deadline.
struct Running {
  ScheduledJob job;
  fileio::FileLock lock;
  pid_t pid = -1;
  std::chrono::steady_clock::time_point deadline;
  bool terminated = false;
  std::chrono::steady_clock::time_point killAt;
  JobState before;  // the state before this run (its pending restarts)
  std::chrono::steady_clock::time_point started;
};

// Opens one of the runner's own files. No link is followed and no FIFO waited on: a file that
// is not a regular one gives -1 and a `*problem`, as does any failure but a missing file.
int OpenRunnerFile(const QString& path, int flags, QString* problem) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    // ELOOP: a link; ENXIO: a FIFO nobody reads.
    if (error == ELOOP || error == ENXIO) *problem = QStringLiteral("%1 is not a regular file").arg(path);
    else if (error != ENOENT) *problem = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *problem = QStringLiteral("%1 is not a regular file").arg(path);
    return -1;
  }
  return fd;
}

// The time of the last pass; invalid when there was none or it cannot be read (`*problem` says
// why, unless the file is simply missing).
QDateTime ReadPass(const QString& path, QString* problem) {
  constexpr size_t kPassBytes = 64;  // an ISO time with milliseconds and zone fits many times over
  const int fd = OpenRunnerFile(path, O_RDONLY, problem);
  if (fd < 0) return {};
  char text[kPassBytes];
  ssize_t n;
  while ((n = ::read(fd, text, sizeof text)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  if (n < 0) return {};
  return QDateTime::fromString(QString::fromUtf8(text, static_cast<qsizetype>(n)).trimmed(), Qt::ISODateWithMs);
}

constexpr qint64 kMaxOutputScanned = 1 << 20;  // the reason is looked for in the output's first MiB

// The start of the window in which `job` has due runs: the last pass, or for a job that does not
// start missed runs, no earlier than kOnTimeSeconds before `now`.
QDateTime DueFrom(const ScheduledJob& job, const QDateTime& lastPass, const QDateTime& now) {
  if (job.flags & FlagBit(TTaskVistaFlag::StartWhenAvailable)) return lastPass;
  return std::max(lastPass, now.addSecs(-kOnTimeSeconds));
}

// The state after a run of `job` that started at `started` and ended at `ended`: its result and
// reason, and when it failed the restarts its settings ask for ("If the task fails, restart
// every ... up to ... times"), counted down from `before` when this run was itself a restart.
JobState AfterRun(const ScheduledJob& job, const JobState& before, const QDateTime& started, const QDateTime& ended,
                  const JobOutcome& o) {
  JobState state{started, o.exitStatus, o.message};
  if (!state.failed()) return state;
  const std::optional<int64_t> interval = DurationSeconds(job.timeProperties.value(RestartInterval));
  const bool wasRestart = before.restartsLeft > 0 && before.restartAt.isValid() && before.restartAt <= started;
  const int left = wasRestart ? before.restartsLeft - 1 : job.timeProperties.value(RestartCount).toInt();
  if (interval && *interval > 0 && left > 0) {
    state.restartsLeft = left;
    state.restartAt = ended.addSecs(*interval);
  }
  return state;
}

// Opens (emptied) the file that takes a job's standard output and error; -1 when it cannot.
int OpenOutput(const QString& path) {
  return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0640);
}

// The first error line of a job's kept output ("" when there is none).
QString ReasonInOutput(const QString& outputFile) {
  QFile f(outputFile);
  return f.open(QIODevice::ReadOnly) ? FirstErrorLine(f.read(kMaxOutputScanned)) : QString();
}

}  // namespace

QString DemandRunRefusal(const ScheduledJob& job) {
  if (!job.enabled())
    return QStringLiteral("The task \"%1\" is disabled; tick \"Enabled\" in its properties to run it").arg(job.name);
  if (!(job.flags & FlagBit(TTaskVistaFlag::AllowDemandStart)))
    return QStringLiteral("The task \"%1\" does not allow runs on demand").arg(job.name);
  return QString();
}

QString LogTime(const QDateTime& t) {
  const QDateTime local = t.toLocalTime();
  return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QString FirstErrorLine(const QByteArray& output) {
  static const QRegularExpression errorLine(QStringLiteral("^[^\\s:]+: error: (.+)$"), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = errorLine.match(QString::fromUtf8(output));
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

Runner::Runner(JobFolder folder, RunnerOptions options) : folder_(std::move(folder)), options_(std::move(options)) {}

void Runner::Record(const QString& name, const JobState& state) const {
  try {
    folder_.SetState(name, state);
  } catch (const SchedulerError& e) {
    Log(e.message());  // the run itself goes on; only its record is missing
  }
}

void Runner::Log(const QString& line) const {
  const QString stamped = LogTime(QDateTime::currentDateTime()) + QLatin1Char(' ') + line;
  if (options_.echo) options_.echo(line);
  QString problem;
  const int fd = OpenRunnerFile(folder_.RunnerLog(), O_WRONLY | O_APPEND | O_CREAT, &problem);
  if (fd < 0) {
    if (!problem.isEmpty() && !logProblemTold_ && options_.echo) options_.echo(problem + QStringLiteral("; events are not logged there"));
    logProblemTold_ = true;
    return;
  }
  const QByteArray bytes = (stamped + QLatin1Char('\n')).toUtf8();
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a full disk loses the line, never the pass
    done += n;
  }
  ::close(fd);
}

void Runner::EndPass(const QString& why) const {
  Log(QStringLiteral("pass ended: %1").arg(why));
  throw SchedulerError(why);
}

std::optional<QString> Runner::Allowed(const QString& program) const {
  const QString resolved = QFileInfo(program).canonicalFilePath();
  if (resolved.isEmpty() || !QFileInfo(resolved).isExecutable()) return std::nullopt;
  for (const QString& allowed : options_.allowedPrograms)
    if (QFileInfo(allowed).canonicalFilePath() == resolved) return resolved;
  return std::nullopt;
}

std::vector<JobOutcome> Runner::Pass(const QDateTime& now) {
  std::vector<ScheduledJob> due;
  {
    QDir().mkpath(folder_.path());
    std::optional<fileio::FileLock> lock;
    try {
      lock = fileio::FileLock::LockWithin(folder_.RunnerLock(), options_.passLockWait);
    } catch (const std::runtime_error& e) {
      EndPass(QString::fromStdString(e.what()));
    }
    if (!lock)
      EndPass(QStringLiteral("another pass has held %1 for %2 ms; no job was started")
                  .arg(folder_.RunnerLock())
                  .arg(options_.passLockWait.count()));
    QString problem;
    QDateTime from = ReadPass(folder_.RunnerPassFile(), &problem);
    if (!problem.isEmpty()) Log(problem + QStringLiteral("; this pass takes the last minute and records itself in its place"));
    if (!from.isValid() || from > now) from = now.addSecs(-60);
    QStringList problems;
    for (ScheduledJob& job : folder_.List(&problems)) {
      if (RemoveWhenExpired(job, now)) continue;
      // With the clock set back, (from, now] may hold a due time this job already ran for; its
      // own last run bounds its window.
      QDateTime jobFrom = DueFrom(job, from, now);
      const QDateTime lastRun = folder_.State(job.name).lastRun;
      if (lastRun.isValid() && lastRun > jobFrom) jobFrom = lastRun;
      if ((jobFrom < now && DueBetween(job, jobFrom, now, options_.zone)) || RestartDue(job, now)) due.push_back(std::move(job));
    }
    for (const QString& p : problems) Log(p);
    QString error;
    if (!fileio::WriteWholeFile(folder_.RunnerPassFile(), now.toUTC().toString(Qt::ISODateWithMs).toUtf8(), &error))
      EndPass(error);
  }
  return RunJobs(due, now);
}

bool Runner::RemoveWhenExpired(const ScheduledJob& job, const QDateTime& now) const {
  const std::optional<int64_t> delay = DurationSeconds(job.timeProperties.value(DeleteAfter));
  if (!delay) return false;
  // Only once-only triggers end; a job with a repeating one (or none at all) stays.
  std::optional<QDateTime> last;
  for (const Trigger& t : job.triggers) {
    if (!IsTimeTrigger(t.type)) continue;
    if (t.type != TTriggerType::ttOnce || !t.beginDate.isValid()) return false;
    const QDateTime at = LocalInstant(t.beginDate, t.startTime, options_.zone);
    if (!last || at > *last) last = at;
  }
  if (!last || now < last->addSecs(*delay) || folder_.Running(job.name)) return false;
  try {
    folder_.Remove(job.name);
  } catch (const SchedulerError& e) {
    Log(QStringLiteral("%1: not deleted: %2").arg(job.name, e.message()));
    return false;
  }
  Log(QStringLiteral("%1: deleted, as its settings ask, %2 after its last run time %3")
          .arg(job.name, job.timeProperties.value(DeleteAfter), LogTime(*last)));
  return true;
}

bool Runner::RestartDue(const ScheduledJob& job, const QDateTime& now) const {
  if (!job.enabled()) return false;
  const JobState state = folder_.State(job.name);
  return state.restartsLeft > 0 && state.restartAt.isValid() && state.restartAt <= now;
}

JobOutcome Runner::RunNow(const QString& name, const QDateTime& now) {
  const std::optional<ScheduledJob> job = folder_.Find(name);
  if (!job) throw SchedulerError(QStringLiteral("There is no scheduled job named \"%1\"").arg(name));
  if (const QString refusal = DemandRunRefusal(*job); !refusal.isEmpty()) {
    JobOutcome o{job->name, JobOutcome::Kind::Refused, std::nullopt, refusal};
    Log(QStringLiteral("%1: refused: %2").arg(o.name, o.message));
    return o;
  }
  return RunJobs({*job}, now).front();
}

std::vector<JobOutcome> Runner::RunJobs(const std::vector<ScheduledJob>& jobs, const QDateTime& now) {
  std::vector<JobOutcome> outcomes;
  std::vector<Running> running;
  for (const ScheduledJob& job : jobs) {
    JobOutcome o;
    o.name = job.name;
    auto refuse = [&](JobOutcome::Kind kind, const QString& why) {
      o.kind = kind;
      o.message = why;
      Log(QStringLiteral("%1: %2").arg(job.name, why));
      outcomes.push_back(o);
    };
    std::optional<fileio::FileLock> lock;
    try {
      lock = fileio::FileLock::TryLock(folder_.LockFile(job.name));
    } catch (const std::runtime_error& e) {
      refuse(JobOutcome::Kind::Failed, QString::fromStdString(e.what()));
      continue;
    }
    if (!lock) {
      refuse(JobOutcome::Kind::AlreadyRunning, QStringLiteral("still running from an earlier start; not started again"));
      continue;
    }
    // The job's program: its first action that starts one. E-mail and message actions have no
    // counterpart here.
    const JobAction* exec = nullptr;
    for (const JobAction& a : job.actions)
      if (a.kind == ActionKind::Exec) {
        exec = &a;
        break;
      }
    if (!exec) {
      refuse(JobOutcome::Kind::Refused, QStringLiteral("the job starts no program"));
      continue;
    }
    const std::optional<QString> program = Allowed(exec->program);
    if (!program) {
      refuse(JobOutcome::Kind::Refused, QStringLiteral("the program %1 is not on the runner's allow-list").arg(exec->program));
      Record(job.name, JobState{now, std::nullopt, o.message});
      continue;
    }
    const QString workDir = exec->workingDirectory.isEmpty() ? QFileInfo(*program).absolutePath() : exec->workingDirectory;

    // The argument list goes to the program as it stands: no shell splits or expands it.
    std::vector<QByteArray> args{QFile::encodeName(*program)};
    for (const QString& a : exec->arguments) args.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray dir = QFile::encodeName(workDir);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
#endif
    // Its own process group, so a job past its limit is stopped with everything it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // What the program writes is kept, so its reason for failing outlives a runner started
    // with its own output thrown away (cron).
    const int output = OpenOutput(folder_.OutputFile(job.name));
    if (output < 0) {
      Log(QStringLiteral("%1: its output is not kept: cannot write %2: %3")
              .arg(job.name, folder_.OutputFile(job.name), QString::fromLocal8Bit(std::strerror(errno))));
    } else {
      posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    }
    const JobState before = folder_.State(job.name);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].constData(), &actions, &attributes, argv.data(), environ);
    if (output >= 0) ::close(output);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      refuse(JobOutcome::Kind::Failed, QStringLiteral("cannot start %1: %2").arg(*program, QString::fromLocal8Bit(std::strerror(rc))));
      Record(job.name, JobState{now, std::nullopt, o.message});
      continue;
    }
    Log(QStringLiteral("%1: started %2 (process %3)").arg(job.name, *program).arg(pid));
    Record(job.name, JobState{now, std::nullopt, QString()});
    const auto started = std::chrono::steady_clock::now();
    running.push_back(Running{job, std::move(*lock), pid, DeadlineAfter(started, TimeLimit(job)), false, {}, before, started});
  }

  while (!running.empty()) {
    for (auto it = running.begin(); it != running.end();) {
      int status = 0;
      const pid_t done = ::waitpid(it->pid, &status, WNOHANG);
      const auto t = std::chrono::steady_clock::now();
      if (done == it->pid || (done < 0 && errno != EINTR)) {
        JobOutcome o;
        o.name = it->job.name;
        if (done < 0) {
          o.kind = JobOutcome::Kind::Failed;
          o.message = QStringLiteral("lost track of process %1").arg(it->pid);
        } else if (it->terminated) {
          o.kind = JobOutcome::Kind::TimedOut;
          o.message = QStringLiteral("stopped after its time limit of %1 s").arg(TimeLimit(it->job));
        } else if (WIFEXITED(status)) {
          o.exitStatus = WEXITSTATUS(status);
          if (*o.exitStatus != 0) o.message = ReasonInOutput(folder_.OutputFile(o.name));
        } else {
          o.kind = JobOutcome::Kind::Failed;
          o.message = QStringLiteral("ended by signal %1").arg(WTERMSIG(status));
        }
        Log(QStringLiteral("%1: %2").arg(o.name, o.exitStatus ? QStringLiteral("ended with exit status %1%2")
                                                                         .arg(*o.exitStatus)
                                                                         .arg(o.message.isEmpty() ? QString() : QStringLiteral(": ") + o.message)
                                                                   : o.message));
        const QDateTime ended = now.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(t - it->started).count());
        const JobState after = AfterRun(it->job, it->before, now, ended, o);
        if (after.restartsLeft > 0)
          Log(QStringLiteral("%1: restarts at %2 (%3 restart(s) left)").arg(o.name, LogTime(after.restartAt)).arg(after.restartsLeft));
        Record(o.name, after);
        outcomes.push_back(o);
        it = running.erase(it);
        continue;
      }
      if (!it->terminated && t >= it->deadline) {
        ::kill(-it->pid, SIGTERM);
        it->terminated = true;
        it->killAt = t + std::chrono::seconds(kTermGraceSeconds);
      } else if (it->terminated && t >= it->killAt) {
        ::kill(-it->pid, SIGKILL);
      }
      ++it;
    }
    if (!running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return outcomes;
}

std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::steady_clock::time_point start, int64_t seconds) {
  using Clock = std::chrono::steady_clock;
  constexpr Clock::rep kTicksPerSecond = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)).count();
  if (seconds <= 0) return start;
  Clock::rep ticks = 0, at = 0;
  if (__builtin_mul_overflow(seconds, kTicksPerSecond, &ticks) || __builtin_add_overflow(start.time_since_epoch().count(), ticks, &at))
    return Clock::time_point::max();
  return Clock::time_point(Clock::duration(at));
}

QString RunnerUserProblem(const QString& folder) {
  // Each path stands on a line of its own, so a message box never breaks it at a slash.
  if (::geteuid() == 0)
    return QStringLiteral("The job runner does not run as root, so start the console and the job runner as the user who "
                          "is to run the scheduled tasks, and make that user the owner of the jobs folder:\n%1")
        .arg(folder);
  struct stat st {};
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
    return QStringLiteral("The jobs folder does not exist:\n%1").arg(folder);
  if (st.st_uid != ::geteuid())
    return QStringLiteral("The jobs folder belongs to another user, so start the job runner as that user:\n%1").arg(folder);
  return QString();
}

}  // namespace orv::scheduler
