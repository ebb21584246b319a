/*
 * Keeps each scheduled job as files in one folder, named by a key derived from the job's name. Key
 * turns a name into a file name stem, and the path helpers add a suffix to it. List, Find, Save
 * and Remove work on the .job files through job_file.h. State and SetState keep a small JSON
 * record of the last run beside each job. Running asks whether another process holds the job's
 * lock, and Status builds the task list status from that and the job's enabled flag. File reads go
 * through ReadSmallFile and writes through WriteOrThrow, and their failures surface as
 * SchedulerError.
 */
#include "scheduler/job_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "fileio/file_lock.h"
#include "fileio/whole_file.h"
#include "scheduler/job_file.h"
#include "scheduler/scheduler_error.h"

namespace orv::scheduler {

namespace {

constexpr const char* kJobSuffix = ".job";
constexpr int kMaxKeyBytes = 180;  // leaves room for a suffix under the usual 255-byte file-name limit
// 1 MiB (1,048,576 bytes). A larger file is refused before any of it is read.
constexpr qint64 kMaxJobFileBytes = 1 << 20;

// `*missing` is set in every case, and only a file that does not exist counts as missing. A folder
// or other non-regular entry, an oversized file or an unreadable file throws instead.
QByteArray ReadSmallFile(const QString& path, bool* missing) {
  QFile f(path);
  *missing = !f.exists();
  if (*missing) return {};
  if (!QFileInfo(path).isFile()) throw SchedulerError(QStringLiteral("%1 is not a regular file").arg(path));
  if (f.size() > kMaxJobFileBytes) throw SchedulerError(QStringLiteral("The file %1 is too large to be a job file").arg(path));
  if (!f.open(QIODevice::ReadOnly)) throw SchedulerError(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
  return f.readAll();
}

void WriteOrThrow(const QString& path, const QByteArray& bytes) {
  QString error;
  if (!fileio::WriteWholeFile(path, bytes, &error)) throw SchedulerError(error);
}

}  // namespace

// Indexed directly by status value. Only 8 to 12 match TTaskStatus, so for example 11 gives
// "Ready", and a value outside 0 to 12 gives "".
QString StatusText(int value) {
  static const char* const kTexts[] = {"Ready", "Running", "Disabled", "Has not run", "No more runs", "Not scheduled", "Terminated",
                                       "No valid triggers", "Unknown", "Disabled", "Queued", "Ready", "Running"};
  if (value < 0 || value >= static_cast<int>(std::size(kTexts))) return QString();
  return QLatin1String(kTexts[value]);
}

JobFolder::JobFolder(QString folder) : folder_(std::move(folder)) {}

JobFolder JobFolder::OfInstallation(const QString& programFolder) {
  return JobFolder(QDir(programFolder).filePath(QStringLiteral("Scheduler")));
}

// Case folding makes "Backup Daily" and "backup daily" one key, "backup+daily". Spaces are exempt
// from the encoding and then become '+'. A literal '+' in a name is percent-encoded, so it cannot
// collide with a space. '.' is not encoded, so a leading dot is replaced by hand.
QString JobFolder::Key(const QString& name) {
  QByteArray key = QUrl::toPercentEncoding(name.toCaseFolded(), QByteArray(" "));
  key.replace(' ', '+');
  if (key.startsWith('.')) key.replace(0, 1, "%2E");  // never a hidden file
  if (key.size() > kMaxKeyBytes)
    key = key.left(kMaxKeyBytes - 17) + '~' + QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
  return QString::fromLatin1(key);
}

QString JobFolder::JobFile(const QString& name) const { return QDir(folder_).filePath(Key(name) + QLatin1String(kJobSuffix)); }
QString JobFolder::StateFile(const QString& name) const { return QDir(folder_).filePath(Key(name) + QStringLiteral(".state")); }
QString JobFolder::LockFile(const QString& name) const { return QDir(folder_).filePath(Key(name) + QStringLiteral(".lock")); }
QString JobFolder::OutputFile(const QString& name) const { return QDir(folder_).filePath(Key(name) + QStringLiteral(".output")); }
QString JobFolder::RunnerLock() const { return QDir(folder_).filePath(QStringLiteral("runner.lock")); }
QString JobFolder::RunnerPassFile() const { return QDir(folder_).filePath(QStringLiteral("runner.pass")); }
QString JobFolder::RunnerLog() const { return QDir(folder_).filePath(QStringLiteral("runner.log")); }

void JobFolder::EnsureFolder() const {
  if (!QDir().mkpath(folder_)) throw SchedulerError(QStringLiteral("Cannot create the jobs folder %1").arg(folder_));
}

std::vector<ScheduledJob> JobFolder::List(QStringList* problems) const {
  std::vector<ScheduledJob> jobs;
  // Only regular files ending in ".job" are read, in file name order.
  const QStringList files = QDir(folder_).entryList({QStringLiteral("*") + QLatin1String(kJobSuffix)}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    try {
      bool missing = false;
      const QString path = QDir(folder_).filePath(file);
      const QByteArray bytes = ReadSmallFile(path, &missing);
      if (missing) continue;  // deleted meanwhile
      ScheduledJob job = ReadJobFile(bytes, path);
      // A file whose job name maps to a different key, such as a copied or renamed file, is
      // refused. Otherwise it could stand beside or shadow the job's real file.
      if (JobFile(job.name) != path)
        throw SchedulerError(QStringLiteral("The job file %1 holds the job \"%2\", which belongs in another file").arg(path, job.name));
      jobs.push_back(std::move(job));
    } catch (const SchedulerError& e) {
      if (problems) problems->append(e.message());
    }
  }
  // Key order differs from name order because of the encoding, so the jobs are sorted again by
  // name, ignoring case.
  std::sort(jobs.begin(), jobs.end(), [](const ScheduledJob& a, const ScheduledJob& b) {
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
  });
  return jobs;
}

std::optional<ScheduledJob> JobFolder::Find(const QString& name) const {
  if (name.isEmpty()) return std::nullopt;
  bool missing = false;
  const QString path = JobFile(name);
  const QByteArray bytes = ReadSmallFile(path, &missing);
  if (missing) return std::nullopt;
  ScheduledJob job = ReadJobFile(bytes, path);
  if (job.name.toCaseFolded() != name.toCaseFolded()) return std::nullopt;  // a hashed key shared by another name
  return job;
}

// The folder is created before the first write, so a new installation needs no setup.
void JobFolder::Save(const ScheduledJob& job) const {
  if (job.name.isEmpty()) throw SchedulerError(QStringLiteral("A scheduled job needs a name"));
  EnsureFolder();
  WriteOrThrow(JobFile(job.name), WriteJobFile(job));
}

// Only a missing or undeletable job file throws. Whether the state and output files were removed
// is not checked.
void JobFolder::Remove(const QString& name) const {
  const QString path = JobFile(name);
  if (!QFileInfo::exists(path)) throw SchedulerError(QStringLiteral("There is no scheduled job named \"%1\"").arg(name));
  if (!QFile::remove(path)) throw SchedulerError(QStringLiteral("Cannot delete the job file %1").arg(path));
  QFile::remove(StateFile(name));
  QFile::remove(OutputFile(name));
  fileio::SyncFolder(folder_.toStdString());
}

// Malformed or non-object JSON yields an empty object, so every field falls back to its default.
// `lastRun` and `restartAt` become invalid, `lastResult` stays nullopt unless it is a number, and
// `restartsLeft` becomes 0.
JobState JobFolder::State(const QString& name) const {
  JobState state;
  bool missing = false;
  QByteArray bytes;
  try {
    bytes = ReadSmallFile(StateFile(name), &missing);
  } catch (const SchedulerError&) {
    return state;  // an unreadable state shows as "never ran"; the job itself is unaffected
  }
  if (missing) return state;
  const QJsonObject o = QJsonDocument::fromJson(bytes).object();
  state.lastRun = QDateTime::fromString(o.value(QStringLiteral("lastRun")).toString(), Qt::ISODateWithMs);
  const QJsonValue result = o.value(QStringLiteral("lastResult"));
  if (result.isDouble()) state.lastResult = result.toInt();
  state.lastError = o.value(QStringLiteral("lastError")).toString();
  state.restartsLeft = o.value(QStringLiteral("restartsLeft")).toInt(0);
  state.restartAt = QDateTime::fromString(o.value(QStringLiteral("restartAt")).toString(), Qt::ISODateWithMs);
  return state;
}

// Times are stored in UTC with milliseconds. The restart count and restart time are written only
// together, when the count is positive and the time is valid, so State otherwise reads 0 and an
// invalid time.
void JobFolder::SetState(const QString& name, const JobState& state) const {
  EnsureFolder();
  QJsonObject o{{"lastRun", state.lastRun.isValid() ? state.lastRun.toUTC().toString(Qt::ISODateWithMs) : QString()},
                {"lastError", state.lastError}};
  if (state.lastResult) o.insert(QStringLiteral("lastResult"), *state.lastResult);
  if (state.restartsLeft > 0 && state.restartAt.isValid()) {
    o.insert(QStringLiteral("restartsLeft"), state.restartsLeft);
    o.insert(QStringLiteral("restartAt"), state.restartAt.toUTC().toString(Qt::ISODateWithMs));
  }
  WriteOrThrow(StateFile(name), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool JobFolder::Running(const QString& name) const { return fileio::FileLock::HeldElsewhere(LockFile(name)); }

// Running is checked first, so a disabled job that is still running shows as Running. Unknown and
// Queued are never returned here.
TTaskStatus JobFolder::Status(const ScheduledJob& job) const {
  if (Running(job.name)) return TTaskStatus::ts2Running;
  if (!job.enabled()) return TTaskStatus::ts2Disabled;
  return TTaskStatus::ts2Ready;
}

}  // namespace orv::scheduler
