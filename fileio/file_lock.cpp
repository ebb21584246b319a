/*
 * Takes an exclusive flock on a lock file in three ways: at once, blocking, or by polling until a
 * deadline. The open descriptor is wrapped in a move-only FileLock whose destructor closes it.
 * Each way opens the file through OpenLockFile, which rejects symlinks and anything but a regular
 * file, and tries a non-blocking lock first. HeldElsewhere probes with a shared lock and closes
 * the descriptor again.
 */
#include "fileio/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace orv::fileio {

namespace {

std::string Reason(int error) { return std::strerror(error); }

int OpenLockFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK: a FIFO put where the lock file belongs must not hang the open.
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0660);
  if (fd < 0) throw std::runtime_error("Cannot open the lock file " + path.toStdString() + ": " + Reason(errno));
  struct stat st {};
  // The descriptor is closed before throwing so a rejected file does not leak it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw std::runtime_error("The lock file " + path.toStdString() + " is not a regular file");
  }
  return fd;
}

}  // namespace

std::optional<FileLock> FileLock::TryLock(const QString& path) {
  const int fd = OpenLockFile(path);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock(fd);
  const int error = errno;
  ::close(fd);
  // EWOULDBLOCK only means someone else holds the lock; any other errno is a real failure.
  if (error == EWOULDBLOCK) return std::nullopt;
  throw std::runtime_error("Cannot lock " + path.toStdString() + ": " + Reason(error));
}

FileLock FileLock::Lock(const QString& path, const std::function<void()>& waiting) {
  const int fd = OpenLockFile(path);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock(fd);
  int error = errno;
  if (error == EWOULDBLOCK) {
    if (waiting) waiting();
    int rc;
    // The blocking wait is retried when a signal interrupts it; any other failure falls through
    // and throws after the close.
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc == 0) return FileLock(fd);
    error = errno;
  }
  ::close(fd);
  throw std::runtime_error("Cannot lock " + path.toStdString() + ": " + Reason(error));
}

std::optional<FileLock> FileLock::LockWithin(const QString& path, std::chrono::milliseconds limit) {
  // flock cannot time out, so poll with a growing pause instead.
  constexpr auto kLongestPause = std::chrono::milliseconds(100);
  const int fd = OpenLockFile(path);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock(fd);
    const int error = errno;
    // An interrupted attempt retries at once, without sleeping or checking the deadline.
    if (error == EINTR) continue;
    const auto now = std::chrono::steady_clock::now();
    if (error != EWOULDBLOCK || now >= deadline) {
      ::close(fd);
      if (error == EWOULDBLOCK) return std::nullopt;
      throw std::runtime_error("Cannot lock " + path.toStdString() + ": " + Reason(error));
    }
    // The pause goes 1, 2, 4 ms and on, capped at 100, and is clipped to the time left. With a 10
    // ms limit: sleeps of 1, 2 and 4, then about 3, so the last try lands on the deadline.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

bool FileLock::HeldElsewhere(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // A missing or unopenable file counts as not held.
  if (fd < 0) return false;
  struct stat st {};
  bool held = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // Any other errno also reads as not held.
    held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  }
  ::close(fd);  // also drops the shared lock taken for the test
  return held;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // The lock this object held is released before it takes over the other descriptor.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the flock
}

}  // namespace orv::fileio
