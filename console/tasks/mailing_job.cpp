/*
 * Builds the scheduled job that runs the engine program for one named console task, and recognises
 * console jobs by their creator tag.
 */
#include "console/tasks/mailing_job.h"

#include <QDir>

namespace orv::console {

scheduler::ScheduledJob MailingJob(const QString& name, const QString& programFolder, const QString& comment,
                                   const scheduler::Trigger& trigger) {
  scheduler::ScheduledJob job;
  job.name = name;
  job.creator = QLatin1String(kJobCreator);
  job.comment = comment;
  job.account = QStringLiteral("the job runner's user");
  scheduler::JobAction run;
  // The engine program is looked up in programFolder and started there as well.
  run.program = QDir(programFolder).filePath(QLatin1String(kEngineProgram));
  run.arguments = {QStringLiteral("/TaskName=") + name};  // one argument: no shell splits it
  run.workingDirectory = programFolder;
  job.actions = {run};
  job.triggers = {trigger};
  return job;
}

bool IsConsoleJob(const scheduler::ScheduledJob& job) {
  // Case is ignored, so a creator tag stored in other case still counts as a console job.
  return job.creator.compare(QLatin1String(kJobCreator), Qt::CaseInsensitive) == 0;
}

}  // namespace orv::console
