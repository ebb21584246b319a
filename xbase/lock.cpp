#include "xbase/lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "xbase/error.h"
#include "xbase/format.h"
#include "xbase/names.h"

namespace xb {

static_assert(sizeof(off_t) == 8, "lock offsets past 2 GB need a 64-bit off_t");

namespace {

int SetLock(int fd, short type, int64_t offset, int64_t length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required by F_OFD_SETLK
  int rc;
  do {
    rc = fcntl(fd, F_OFD_SETLK, &fl);
  } while (rc == -1 && errno == EINTR);
  return rc;
}

}  // namespace

bool TryLockRange(int fd, int64_t offset, int64_t length, LockKind kind) {
  short type = kind == LockKind::Shared ? F_RDLCK : F_WRLCK;
  if (SetLock(fd, type, offset, length) == 0) return true;
  if (errno == EAGAIN || errno == EACCES) return false;
  throw XBaseError("cannot lock bytes " + std::to_string(offset) + "+" + std::to_string(length) + ": " +
                   std::strerror(errno));
}

bool LockRange(int fd, int64_t offset, int64_t length, LockKind kind, int timeoutMs) {
  // F_OFD_SETLKW cannot time out, so poll with a growing pause instead.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (TryLockRange(fd, offset, length, kind)) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    std::this_thread::sleep_for(std::min(pause, left));
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
}

void UnlockRange(int fd, int64_t offset, int64_t length) {
  // Releasing a range nobody holds is not an error; a bad descriptor has nothing to release.
  SetLock(fd, F_UNLCK, offset, length);
}

namespace {

// Whether `fd` is still the file at `path` (a pack renames a new file over it).
bool StillTheFile(int fd, const std::filesystem::path& path) {
  struct stat held, named;
  if (fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

RowSetLock::RowSetLock(const std::filesystem::path& table, LockKind kind, int timeoutMs) {
  const std::filesystem::path path = ResolvePath(table);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // A write lock needs a descriptor open for writing; a reader may have read access only.
    const int flags = (kind == LockKind::Exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    int fd;
    do {
      fd = open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw XBaseError("cannot open " + path.string() + ": " + std::strerror(errno));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    bool locked = false;
    try {
      locked = LockRange(fd, format::kRowSetLockOffset, 1, kind, static_cast<int>(std::max<int64_t>(0, left.count())));
    } catch (...) {
      close(fd);
      throw;
    }
    if (locked && StillTheFile(fd, path)) {
      fd_ = fd;
      return;
    }
    close(fd);
    if (!locked)
      throw LockError(path.filename().string() + " is being saved or packed by another program; gave up after waiting " +
                      std::to_string(timeoutMs) + " ms");
  }
}

RowSetLock::RowSetLock(const std::filesystem::path& table, LockKind kind, int timeoutMs, const Options& options)
    : RowSetLock(table, kind, [&] {
        if (options.exclusiveWaitMs <= timeoutMs) return timeoutMs;
        // Free at once, or the program is told before the longer wait begins.
        try {
          RowSetLock probe(table, kind, 0);
          return timeoutMs;
        } catch (const LockError&) {
          if (options.exclusiveWaiting) options.exclusiveWaiting(ResolvePath(table));
          return options.exclusiveWaitMs;
        }
      }()) {}

RowSetLock::~RowSetLock() {
  if (fd_ >= 0) close(fd_);  // closing the descriptor releases its lock
}

}  // namespace xb
