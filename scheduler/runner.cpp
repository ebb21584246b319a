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

}  // namespace

Runner::Runner(JobFolder folder, RunnerOptions options) : folder_(std::move(folder)), options_(std::move(options)) {}

void Runner::Record(const QString& name, const JobState& state) const {
  try {
    folder_.SetState(name, state);
  } catch (const SchedulerError& e) {
    Log(e.message());  // the run itself goes on; only its record is missing
  }
}

void Runner::Log(const QString& line) const {
  if (options_.echo) options_.echo(line);
  QString problem;
  const int fd = OpenRunnerFile(folder_.RunnerLog(), O_WRONLY | O_APPEND | O_CREAT, &problem);
  if (fd < 0) {
    if (!problem.isEmpty() && !logProblemTold_ && options_.echo) options_.echo(problem + QStringLiteral("; events are not logged there"));
    logProblemTold_ = true;
    return;
  }
  const QByteArray bytes =
      (QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8();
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
      // With the clock set back, (from, now] may hold a due time this job already ran for; its
      // own last run bounds its window.
      QDateTime jobFrom = from;
      const QDateTime lastRun = folder_.State(job.name).lastRun;
      if (lastRun.isValid() && lastRun > jobFrom) jobFrom = lastRun;
      if (jobFrom < now && DueBetween(job, jobFrom, now, options_.zone)) due.push_back(std::move(job));
    }
    for (const QString& p : problems) Log(p);
    QString error;
    if (!fileio::WriteWholeFile(folder_.RunnerPassFile(), now.toUTC().toString(Qt::ISODateWithMs).toUtf8(), &error))
      EndPass(error);
  }
  return RunJobs(due, now);
}

JobOutcome Runner::RunNow(const QString& name, const QDateTime& now) {
  const std::optional<ScheduledJob> job = folder_.Find(name);
  if (!job) throw SchedulerError(QStringLiteral("There is no scheduled job named \"%1\"").arg(name));
  if (!(job->flags & FlagBit(TTaskVistaFlag::AllowDemandStart))) {
    JobOutcome o{job->name, JobOutcome::Kind::Refused, std::nullopt, QStringLiteral("the job does not allow runs on demand")};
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
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      refuse(JobOutcome::Kind::Failed, QStringLiteral("cannot start %1: %2").arg(*program, QString::fromLocal8Bit(std::strerror(rc))));
      Record(job.name, JobState{now, std::nullopt, o.message});
      continue;
    }
    Log(QStringLiteral("%1: started %2 (process %3)").arg(job.name, *program).arg(pid));
    Record(job.name, JobState{now, std::nullopt, QString()});
    running.push_back(Running{job, std::move(*lock), pid, DeadlineAfter(std::chrono::steady_clock::now(), TimeLimit(job)), false, {}});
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
        } else {
          o.kind = JobOutcome::Kind::Failed;
          o.message = QStringLiteral("ended by signal %1").arg(WTERMSIG(status));
        }
        Log(QStringLiteral("%1: %2").arg(o.name, o.message.isEmpty() ? QStringLiteral("ended with exit status %1").arg(*o.exitStatus) : o.message));
        Record(o.name, JobState{now, o.exitStatus, o.message});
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
  if (::geteuid() == 0)
    return QStringLiteral("The job runner does not run as root; start it as the user who owns %1").arg(folder);
  struct stat st {};
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
    return QStringLiteral("The jobs folder %1 does not exist").arg(folder);
  if (st.st_uid != ::geteuid())
    return QStringLiteral("The jobs folder %1 belongs to another user; start the runner as that user").arg(folder);
  return QString();
}

}  // namespace orv::scheduler
