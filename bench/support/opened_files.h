#pragma once
// Which files of a folder tree a run opens, as the kernel reports them (inotify): the set a
// benchmark's raw read must cover to be the anchor of exactly that run. Works for a child
// process as well as for work in this process, needs no privileges and does not slow the run.
// The kernel reports every process's opens: nothing else may use the tree while it is watched.
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orv::bench {

class OpenedFiles {
 public:
  // Starts watching every folder under `root` (root included) except those named in `skip`
  // (any depth, exact name: e.g. the folder the reports are written to). Throws
  // std::runtime_error when the kernel refuses.
  OpenedFiles(const std::filesystem::path& root, const std::vector<std::string>& skip);
  ~OpenedFiles();
  OpenedFiles(const OpenedFiles&) = delete;
  OpenedFiles& operator=(const OpenedFiles&) = delete;

  // Stops watching and returns the regular files opened since the start that still exist,
  // sorted. Throws std::runtime_error when the kernel dropped events (the set would be short).
  std::vector<std::filesystem::path> Stop();

 private:
  void Drain();
  void Watch();

  int inotify_ = -1;
  int stop_[2] = {-1, -1};  // a pipe: written to end the watching thread
  std::map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
  std::mutex mutex_;
  std::set<std::filesystem::path> opened_;
  std::atomic<bool> overflowed_{false};
  std::thread thread_;
};

}  // namespace orv::bench
