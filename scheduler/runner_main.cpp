// jobrunner: one pass of the scheduled-job runner over the installation it is installed in.
// cron or a systemd timer starts it every minute (see scheduler/README.md).
//   jobrunner [--folder INSTALLATION] [--at YYYY-MM-DDTHH:MM[:SS]] [--run JOB NAME]
// --at runs the pass as if the clock showed that local time (to check a schedule);
// --run runs one job now, as the task list's Run does.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "fileio/whole_file.h"
#include "scheduler/runner.h"
#include "scheduler/scheduler_error.h"
#include "store/error.h"
#include "store/settings.h"

namespace s = orv::scheduler;

namespace {

int Fail(const QString& message) {
  std::fprintf(stderr, "jobrunner: %s\n", message.toLocal8Bit().constData());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  orv::fileio::IgnoreFileSizeSignal();
  QString folder = QCoreApplication::applicationDirPath(), at, runName;
  const QStringList args = QCoreApplication::arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if ((a == QLatin1String("--folder") || a == QLatin1String("--at") || a == QLatin1String("--run")) && i + 1 < args.size()) {
      (a == QLatin1String("--folder") ? folder : a == QLatin1String("--at") ? at : runName) = args[++i];
    } else {
      return Fail(QStringLiteral("unknown argument \"%1\"\nusage: jobrunner [--folder INSTALLATION] [--at YYYY-MM-DDTHH:MM] [--run JOB]").arg(a));
    }
  }
  folder = QFileInfo(folder).absoluteFilePath();
  const s::JobFolder jobs = s::JobFolder::OfInstallation(folder);
  if (!QFileInfo(jobs.path()).isDir()) return 0;  // no job was ever made here: nothing to do
  if (const QString problem = s::RunnerUserProblem(jobs.path()); !problem.isEmpty()) return Fail(problem);

  QDateTime now = QDateTime::currentDateTime();
  if (!at.isEmpty()) {
    now = QDateTime::fromString(at, Qt::ISODate);
    if (!now.isValid()) return Fail(QStringLiteral("--at \"%1\" is not a local time YYYY-MM-DDTHH:MM").arg(at));
  }
  try {
    const orv::store::Settings settings = orv::store::Settings::Load(folder);
    s::RunnerOptions options;
    options.allowedPrograms << QDir(folder).filePath(QStringLiteral("zintrel"));
    for (const QString& p : settings.schedulerPrograms) options.allowedPrograms << QDir(folder).absoluteFilePath(p);
    options.echo = [](const QString& line) { std::fprintf(stderr, "jobrunner: %s\n", line.toLocal8Bit().constData()); };
    s::Runner runner(jobs, options);
    if (!runName.isEmpty()) {
      const s::JobOutcome o = runner.RunNow(runName, now);
      return o.kind == s::JobOutcome::Kind::Ran && o.exitStatus == 0 ? 0 : 1;
    }
    runner.Pass(now);
    return 0;
  } catch (const s::SchedulerError& e) {
    return Fail(e.message());
  } catch (const orv::store::StoreError& e) {
    return Fail(QString::fromStdString(e.what()));
  } catch (const std::exception& e) {
    return Fail(QString::fromStdString(e.what()));
  }
}
