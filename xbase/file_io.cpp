#include "xbase/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "xbase/error.h"

namespace xb {

namespace fs = std::filesystem;

std::string SysError(const std::string& what, const fs::path& p) {
  return what + " " + p.string() + ": " + std::strerror(errno);
}

size_t ReadAt(int fd, void* buf, size_t n, uint64_t offset, const fs::path& p, const char* what) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = pread(fd, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw XBaseError(SysError(what, p));
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void WriteAt(int fd, const void* buf, size_t n, uint64_t offset, const fs::path& p, const char* what) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = pwrite(fd, static_cast<const char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    // A write that takes nothing would repeat for ever; report it like a failed one.
    if (r == 0) errno = EIO;
    if (r <= 0) throw XBaseError(SysError(what, p));
    done += static_cast<size_t>(r);
  }
}

uint64_t FileSize(int fd, const fs::path& p) {
  struct stat st;
  if (fstat(fd, &st) != 0) throw XBaseError(SysError("cannot stat", p));
  return static_cast<uint64_t>(st.st_size);
}

void SyncAndClose(FdGuard* fd, const fs::path& p) {
  if (fsync(fd->get()) != 0) throw XBaseError(SysError("cannot flush", p));
  if (close(fd->release()) != 0) throw XBaseError(SysError("cannot close", p));
}

void SyncFolder(const fs::path& folder) {
  int dfd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  fsync(dfd);
  close(dfd);
}

FdGuard::~FdGuard() { reset(); }

void FdGuard::reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

}  // namespace xb
