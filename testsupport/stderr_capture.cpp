/*
 * Captures standard error by pointing descriptor 2 at a file in a TempFolder while the body runs,
 * then reads that file back. StderrInto does the redirection and undoes it in its destructor, so
 * descriptor 2 is restored even when the body throws.
 */
#include "testsupport/stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testsupport/temp_folder.h"

namespace orv::testsupport {

namespace {

// Points descriptor 2 at `file` until destroyed, then back where it pointed before.
class StderrInto {
 public:
  explicit StderrInto(const std::string& file) {
    // Flushing first keeps text already buffered for the old target out of the file.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved_ < 0 || fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) {
      if (fd >= 0) ::close(fd);
      if (saved_ >= 0) ::close(saved_);
      throw std::runtime_error("cannot send standard error to " + file);
    }
    ::close(fd);
  }
  ~StderrInto() {
    // Flushing here puts the body's still-buffered stdio output into the file before descriptor 2
    // points back.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StderrInto(const StderrInto&) = delete;
  StderrInto& operator=(const StderrInto&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

std::string CaptureStderr(const std::function<void()>& body) {
  const TempFolder dir("stderr");
  const std::string file = (dir / "stderr.txt").string();
  {
    const StderrInto redirect(file);
    body();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read back " + file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace orv::testsupport
