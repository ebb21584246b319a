#include "engine/mail_reports_lock.h"

#include <QDir>

#include "engine/engine_error.h"

namespace orv::engine {

namespace {
constexpr const char* kLockFileName = ".zintrel.lock";
}  // namespace

MailReportsLock::MailReportsLock(const QString& mailReports, const ProgressLog& log) {
  const QString path = QDir(mailReports).filePath(QLatin1String(kLockFileName));
  try {
    lock_ = fileio::FileLock::Lock(path, [&] {
      if (log) log(QStringLiteral("another run is exporting into %1; waiting for it to finish").arg(mailReports));
    });
  } catch (const std::runtime_error& e) {
    throw EngineError(QString::fromStdString(e.what()));
  }
}

}  // namespace orv::engine
