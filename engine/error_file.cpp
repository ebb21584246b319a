#include "engine/error_file.h"

#include <QDir>
#include <QRegularExpression>
#include "fileio/whole_file.h"

#include "engine/engine_error.h"

namespace orv::engine {

QString ErrorFilePath(const QString& programFolder) {
  return QDir(programFolder).filePath(QLatin1String(kErrorFolder) + QLatin1Char('/') + QLatin1String(kErrorFileName));
}

void WriteErrorFile(const QString& programFolder, const QString& message, const QString& taskName) {
  // A folder that cannot be made shows up as the failing write below.
  QDir(programFolder).mkpath(QLatin1String(kErrorFolder));
  static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
  QString text = message;
  text.replace(lineBreaks, QStringLiteral(" "));
  const QByteArray bytes = (text + QStringLiteral("\r\n") + taskName + QStringLiteral("\r\n")).toUtf8();

  const QString path = ErrorFilePath(programFolder);
  fileio::WholeFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EngineError(QStringLiteral("Cannot write the error file %1: %2").arg(path, file.errorString()));
}

}  // namespace orv::engine
