#pragma once
// Positioned reads and writes on file descriptors, with errors as XBaseError naming the file.
// Internal to the table engine.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace xb {

// "<what> <p>: <text of errno>", the message of a failed system call on `p`.
std::string SysError(const std::string& what, const std::filesystem::path& p);

// Reads up to n bytes at `offset`, retrying interrupted calls; returns fewer only at end of
// file. Throws XBaseError(SysError(what, p)) when the read fails.
size_t ReadAt(int fd, void* buf, size_t n, uint64_t offset, const std::filesystem::path& p,
              const char* what = "cannot read");

// Writes all n bytes at `offset`, retrying interrupted calls. Throws XBaseError(SysError(what, p))
// when the write fails or makes no progress.
void WriteAt(int fd, const void* buf, size_t n, uint64_t offset, const std::filesystem::path& p,
             const char* what = "cannot write");

// Size of the open file in bytes. Throws XBaseError when fstat fails.
uint64_t FileSize(int fd, const std::filesystem::path& p);

class FdGuard;
// Flushes the file `p` open on `fd` to disk, then closes it. Throws XBaseError ("cannot flush",
// "cannot close"); after a failed flush `fd` still owns the descriptor.
void SyncAndClose(FdGuard* fd, const std::filesystem::path& p);

// Makes renames and links inside `folder` ("" is the current folder) durable. Best effort:
// some file systems refuse fsync on folders, which is harmless.
void SyncFolder(const std::filesystem::path& folder);

// Owns a file descriptor and closes it unless released; -1 holds nothing.
class FdGuard {
 public:
  explicit FdGuard(int fd = -1) : fd_(fd) {}
  ~FdGuard();
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }
  // Closes what it holds and takes `fd` instead.
  void reset(int fd = -1);
  // Hands the descriptor over to the caller, who closes it from now on.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace xb
