#pragma once
// An exclusive lock on a lock file (flock), held while the object lives. Used where two
// processes must not do one thing at once: two mail-engine runs exporting into one folder, two
// runs of one scheduled job.
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace orv::fileio {

class FileLock {
 public:
  // Takes the lock on `path` (created group-writable when missing, so the console's user and
  // the runner's user can share it), or nullopt at once when another process holds it. Throws
  // std::runtime_error when the file cannot be opened or locked or is not a regular file.
  static std::optional<FileLock> TryLock(const QString& path);
  // The same, waiting while another process holds it; `waiting` (may be empty) is called once
  // before the wait begins.
  static FileLock Lock(const QString& path, const std::function<void()>& waiting = {});
  // The same, but waiting at most `limit`: nullopt when another process still holds it then.
  static std::optional<FileLock> LockWithin(const QString& path, std::chrono::milliseconds limit);
  // Whether another process holds the lock on `path` now (false when the file is missing).
  static bool HeldElsewhere(const QString& path);

  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();  // releases the lock

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace orv::fileio
