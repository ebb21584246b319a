#pragma once
// Open-file-description locks (F_OFD_SETLK): they conflict between two open() calls even
// inside one process, which is what exclusive opens and pack need.
#include <cstdint>
#include <filesystem>

#include "xbase/options.h"

namespace xb {

enum class LockKind { Shared, Exclusive };

// Tries once; returns false when another open file description holds a conflicting lock.
// Throws XBaseError on any other failure.
bool TryLockRange(int fd, int64_t offset, int64_t length, LockKind kind);
// Retries until `timeoutMs` has passed; returns false on time-out.
bool LockRange(int fd, int64_t offset, int64_t length, LockKind kind, int timeoutMs);
void UnlockRange(int fd, int64_t offset, int64_t length);

// The lock on a table's set of rows (format::kRowSetLockOffset), on a descriptor of its own:
// a saver of several rows holds it exclusive, a reader of them shared, each for the whole save
// or read. An exclusive open of the table (a pack) takes it as well, so it fails while a save or
// read holds it and they wait while it is open. A pack replaces the file; a lock taken on the
// file it replaced is taken again on the new one.
class RowSetLock {
 public:
  // Waits up to `timeoutMs` for `table` (resolved case-insensitively). Throws LockError naming
  // the table after the wait, XBaseError when the file cannot be opened.
  RowSetLock(const std::filesystem::path& table, LockKind kind, int timeoutMs);
  // The same for a program whose table opens wait for an exclusive holder (`options`): the wait
  // is as long as an open's would be, when that is longer, and `exclusiveWaiting` is told
  // when the lock is not free at once.
  RowSetLock(const std::filesystem::path& table, LockKind kind, int timeoutMs, const Options& options);
  ~RowSetLock();
  RowSetLock(const RowSetLock&) = delete;
  RowSetLock& operator=(const RowSetLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace xb
