#include "xbase/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "xbase/error.h"
#include "xbase/file_io.h"

namespace xb {

namespace fs = std::filesystem;

int CreateTemporary(const fs::path& target, std::string_view tag, fs::path* tmp) {
  std::random_device rd;
  for (int attempt = 0;; ++attempt) {
    *tmp = target.parent_path() / (target.filename().string() + std::string(tag) + std::to_string(rd()));
    int fd = open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt > 20) throw XBaseError(SysError("cannot create", target));
  }
}

void PlaceNewFile(const fs::path& tmp, const fs::path& target) {
  // link() fails with EEXIST instead of replacing a file that appeared meanwhile; a rename
  // could replace it, so file systems without hard links get the error rather than a rename.
  if (link(tmp.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) throw XBaseError("cannot create " + target.string() + ": the file already exists");
    throw XBaseError(SysError("cannot create", target));
  }
  unlink(tmp.c_str());
}

void WriteNewFile(const fs::path& target, const std::vector<uint8_t>& bytes, std::string_view tag) {
  fs::path tmp;
  FdGuard fd(CreateTemporary(target, tag, &tmp));
  try {
    WriteAt(fd.get(), bytes.data(), bytes.size(), 0, tmp);
    SyncAndClose(&fd, tmp);
    PlaceNewFile(tmp, target);
  } catch (...) {
    unlink(tmp.c_str());
    throw;
  }
  SyncFolder(target.parent_path());
}

}  // namespace xb
