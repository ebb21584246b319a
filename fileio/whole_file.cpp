#include "fileio/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>

namespace orv::fileio {

namespace {

// Writes go out in pieces of this size: few system calls for the many small writes of a PDF.
constexpr qsizetype kBufferSize = 1 << 16;
// Read, write and execute for owner, group and others; set-id and sticky bits are not carried over.
constexpr mode_t kPermissionBits = 0777;

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

WholeFile::WholeFile(QString path) : path_(std::move(path)) {}

WholeFile::~WholeFile() { Discard(); }

bool WholeFile::open(OpenMode mode) {
  if (isOpen() || (mode & ~(WriteOnly | Truncate | Unbuffered)) != 0 || !(mode & WriteOnly)) {
    setErrorString(QStringLiteral("%1 can only be opened once, for writing").arg(path_));
    return false;
  }
  failed_ = false;
  const QFileInfo target(path_);
  const QByteArray base = QFile::encodeName(target.absoluteFilePath());
  std::random_device rd;
  for (int attempt = 0;; ++attempt) {
    tmp_ = base + ".tmp" + QByteArray::number(rd());
    // 0666 less the umask, as a file created under its own name would get.
    fd_ = ::open(tmp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST || attempt > 20) {
      const int error = errno;
      tmp_.clear();
      setErrorString(QStringLiteral("cannot create %1: %2").arg(path_, ErrnoText(error)));
      return false;
    }
  }
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 WholeFile::readData(char*, qint64) { return -1; }

qint64 WholeFile::writeData(const char* data, qint64 len) {
  if (failed_ || fd_ < 0) return -1;
  buffer_.append(data, len);
  if (buffer_.size() >= kBufferSize && !Flush()) return -1;
  return len;
}

bool WholeFile::Flush() {
  const char* p = buffer_.constData();
  qsizetype left = buffer_.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that makes no progress is a full disk as far as this file is concerned.
      Fail(QStringLiteral("cannot write"), n < 0 ? errno : ENOSPC);
      return false;
    }
    p += n;
    left -= n;
  }
  buffer_.resize(0);  // keeps the room: clear() would free it and the next writes grow it again
  return true;
}

void WholeFile::Fail(const QString& what, int error) {
  if (!failed_) setErrorString(QStringLiteral("%1 %2: %3").arg(what, path_, ErrnoText(error)));
  failed_ = true;
}

bool WholeFile::commit() {
  if (fd_ < 0) {
    if (!failed_) setErrorString(QStringLiteral("%1 was not opened for writing").arg(path_));
    return false;
  }
  if (!failed_) Flush();
  if (!failed_) KeepPredecessorsAccess();
  if (!failed_ && ::fsync(fd_) != 0 && errno != EINVAL) Fail(QStringLiteral("cannot flush"), errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && !failed_) Fail(QStringLiteral("cannot close"), errno);
  if (!failed_ && ::rename(tmp_.constData(), QFile::encodeName(path_).constData()) != 0)
    Fail(QStringLiteral("cannot replace"), errno);
  if (failed_) {
    ::unlink(tmp_.constData());
    tmp_.clear();
    QIODevice::close();
    return false;
  }
  tmp_.clear();
  // The rename is durable once the folder is.
  SyncFolder(QFile::encodeName(QFileInfo(path_).absolutePath()).toStdString());
  QIODevice::close();
  return true;
}

void WholeFile::KeepPredecessorsAccess() {
  // A replaced file keeps who may read it: another program (the mail engine under its own
  // user) may rely on the old file's group and mode, which the temporary did not get.
  struct stat old {};
  if (::stat(QFile::encodeName(path_).constData(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  mode_t mode = old.st_mode & kPermissionBits;
  // Group rights meant for the old group are not handed to another one.
  if (::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) mode &= ~static_cast<mode_t>(S_IRWXG);
  if (::fchmod(fd_, mode) != 0) Fail(QStringLiteral("cannot set the mode of"), errno);
}

void WholeFile::cancelWriting() {
  Discard();
  if (isOpen()) QIODevice::close();
}

void WholeFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tmp_.isEmpty()) {
    ::unlink(tmp_.constData());
    tmp_.clear();
  }
  buffer_.clear();
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
  WholeFile file(path);
  const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
  if (!ok && error) *error = file.errorString();
  return ok;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace orv::fileio
