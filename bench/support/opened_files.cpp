/*
 * Records which files under a folder tree are opened while it watches, using inotify open events
 * on every folder. The constructor watches each folder, skipping subtrees whose name is in `skip`,
 * then starts a thread that polls the inotify descriptor and a stop pipe and passes events to
 * Drain. Stop and the destructor write a byte to the pipe and join the thread. Stop then drains
 * once more and returns the opened paths that are still regular files. Drain updates opened_ and
 * overflowed_ under mutex_.
 */
#include "bench/support/opened_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace fs = std::filesystem;

namespace orv::bench {

namespace {

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

OpenedFiles::OpenedFiles(const fs::path& root, const std::vector<std::string>& skip) {
  // Non-blocking, so Drain's read returns at once with nothing queued instead of waiting.
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) throw SystemError("cannot watch " + root.string());
  if (::pipe2(stop_, O_CLOEXEC) != 0) {
    ::close(inotify_);
    throw SystemError("cannot make a pipe");
  }
  auto add = [&](const fs::path& folder) {
    const int wd = ::inotify_add_watch(inotify_, folder.c_str(), IN_OPEN | IN_ONLYDIR);
    if (wd < 0) throw SystemError("cannot watch " + folder.string());
    // The watch descriptor maps back to its folder, so an event's bare name can be made into a
    // full path.
    folders_[wd] = folder;
  };
  try {
    add(root);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      if (!it->is_directory()) continue;
      // A skipped name matches at any depth, and disable_recursion_pending keeps the iterator out
      // of that folder.
      if (std::find(skip.begin(), skip.end(), it->path().filename().string()) != skip.end()) {
        it.disable_recursion_pending();
        continue;
      }
      add(it->path());
    }
    // The thread starts only after every watch is added, so a failed watch never leaves a thread
    // running. The catch only has to close the descriptors.
    thread_ = std::thread([this] { Watch(); });
  } catch (...) {
    ::close(inotify_);
    ::close(stop_[0]);
    ::close(stop_[1]);
    throw;
  }
}

OpenedFiles::~OpenedFiles() {
  if (thread_.joinable()) {
    const char c = 0;
    (void)!::write(stop_[1], &c, 1);
    thread_.join();
  }
  ::close(inotify_);
  ::close(stop_[0]);
  ::close(stop_[1]);
}

void OpenedFiles::Drain() {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
    if (got <= 0) return;  // EAGAIN: nothing more queued
    std::lock_guard<std::mutex> lock(mutex_);
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      // Records vary in length: a fixed header followed by `len` bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) overflowed_ = true;
      // Directory opens and events without a name, such as opening a watched folder itself, are
      // not files and are skipped.
      if (!(e->mask & IN_OPEN) || (e->mask & IN_ISDIR) || e->len == 0) continue;
      const auto folder = folders_.find(e->wd);
      if (folder != folders_.end()) opened_.insert(folder->second / e->name);
    }
  }
}

void OpenedFiles::Watch() {
  pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    Drain();
    // The stop byte arrives only after this last drain, so events queued before Stop are not lost.
    if (fds[1].revents) return;
  }
}

std::vector<fs::path> OpenedFiles::Stop() {
  if (thread_.joinable()) {
    const char c = 0;
    (void)!::write(stop_[1], &c, 1);
    thread_.join();
  }
  Drain();  // whatever was queued after the thread's last read
  // Lost events would make the list silently short, so Stop throws instead of returning it.
  if (overflowed_) throw std::runtime_error("the kernel dropped open events: the list of opened files is incomplete");
  std::vector<fs::path> files;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const fs::path& f : opened_) {
    std::error_code ec;
    // Paths deleted since they were opened, or that are not regular files, are left out.
    if (fs::is_regular_file(f, ec)) files.push_back(f);
  }
  return files;
}

}  // namespace orv::bench
