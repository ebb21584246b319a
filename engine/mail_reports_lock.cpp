#include "engine/mail_reports_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "engine/engine_error.h"

namespace orv::engine {

namespace {

constexpr const char* kLockFileName = ".zintrel.lock";

QString Reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

MailReportsLock::MailReportsLock(const QString& mailReports, const ProgressLog& log) {
  const QString path = QDir(mailReports).filePath(QLatin1String(kLockFileName));
  // Group-writable, so the console's user and the scheduled runner's user can share it.
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0660);
  if (fd_ < 0) throw EngineError(QStringLiteral("Cannot open the lock file %1: %2").arg(path, Reason()));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw EngineError(QStringLiteral("The lock file %1 is not a regular file").arg(path));
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK) {
    if (log) log(QStringLiteral("another run is exporting into %1; waiting for it to finish").arg(mailReports));
    int rc;
    while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc == 0) return;
  }
  const QString reason = Reason();
  ::close(fd_);
  throw EngineError(QStringLiteral("Cannot lock %1: %2").arg(path, reason));
}

MailReportsLock::~MailReportsLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the flock
}

}  // namespace orv::engine
