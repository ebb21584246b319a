#pragma once
// Open-file-description locks (F_OFD_SETLK): they conflict between two open() calls even
// inside one process, which is what exclusive opens and pack need.
#include <cstdint>

namespace xb {

enum class LockKind { Shared, Exclusive };

// Tries once; returns false when another open file description holds a conflicting lock.
// Throws XBaseError on any other failure.
bool TryLockRange(int fd, int64_t offset, int64_t length, LockKind kind);
// Retries until `timeoutMs` has passed; returns false on time-out.
bool LockRange(int fd, int64_t offset, int64_t length, LockKind kind, int timeoutMs);
void UnlockRange(int fd, int64_t offset, int64_t length);

}  // namespace xb
