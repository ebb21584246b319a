#include "engine/error_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/engine_error.h"
#include "fileio/whole_file.h"
#include "scheduler/job_folder.h"

namespace orv::engine {

namespace {

QString TaskErrorFolder(const QString& programFolder, const QString& taskName) {
  const QDir errors(QDir(programFolder).filePath(QLatin1String(kErrorFolder)));
  return taskName.isEmpty() ? errors.path() : errors.filePath(scheduler::JobFolder::Key(taskName));
}

}  // namespace

QString ErrorFilePath(const QString& programFolder, const QString& taskName) {
  return QDir(TaskErrorFolder(programFolder, taskName)).filePath(QLatin1String(kErrorFileName));
}

QString PastErrorFilePath(const QString& programFolder, const QString& taskName) {
  return QDir(TaskErrorFolder(programFolder, taskName)).filePath(QLatin1String(kPastErrorFileName));
}

void WriteErrorFile(const QString& programFolder, const QString& message, const QString& taskName) {
  // A folder that cannot be made shows up as the failing write below.
  QDir().mkpath(TaskErrorFolder(programFolder, taskName));
  static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
  QString text = message;
  text.replace(lineBreaks, QStringLiteral(" "));
  const QByteArray bytes = (text + QStringLiteral("\r\n") + taskName + QStringLiteral("\r\n")).toUtf8();

  const QString path = ErrorFilePath(programFolder, taskName);
  fileio::WholeFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EngineError(QStringLiteral("Cannot write the error file %1: %2").arg(path, file.errorString()));
}

void MarkErrorPast(const QString& programFolder, const QString& taskName) {
  const QString current = ErrorFilePath(programFolder, taskName);
  if (!QFileInfo::exists(current)) return;
  const QString past = PastErrorFilePath(programFolder, taskName);
  // rename(2) replaces an older past error in one step.
  if (std::rename(QFile::encodeName(current).constData(), QFile::encodeName(past).constData()) != 0)
    throw EngineError(QStringLiteral("Cannot mark the error file %1 as past: %2").arg(current, QString::fromLocal8Bit(std::strerror(errno))));
  fileio::SyncFolder(QFile::encodeName(TaskErrorFolder(programFolder, taskName)).toStdString());
}

}  // namespace orv::engine
