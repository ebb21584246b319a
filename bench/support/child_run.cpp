/*
 * Starts a program with posix_spawnp, its standard output and standard error on one pipe, and
 * collects what the benchmarks report on it. Environment lays the overrides over this process's
 * variables. Pointers turns each string list into the null-ended array spawn needs, valid only
 * while those vectors live. RunChild reads the pipe to its end, then reaps the child with wait4 to
 * get its time and peak memory. LineAfter picks a printed figure out of the collected output.
 */
#include "bench/support/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace orv::bench {

namespace {

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with `overrides` set over it.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // An inherited entry is dropped when any override has the same name, so overrides win and each
    // name appears once: A=2 replaces an inherited A=1.
    for (const std::string& o : overrides) replaced = replaced || NameOf(o) == NameOf(entry);
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (const std::string& s : strings) p.push_back(const_cast<char*>(s.c_str()));
  p.push_back(nullptr);
  return p;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

ChildRun RunChild(const ChildCommand& command) {
  if (command.argv.empty()) throw std::runtime_error("no program to run");
  // Checked before anything is spawned, so a malformed entry never reaches the child.
  for (const std::string& e : command.environment)
    if (e.find('=') == std::string::npos) throw std::runtime_error("not NAME=VALUE: " + e);
  const std::vector<std::string> env = Environment(command.environment);
  std::vector<char*> args = Pointers(command.argv), envp = Pointers(env);

  int out[2];
  // Both ends are close-on-exec. The dup2 actions give the child new descriptors 1 and 2 without
  // that flag, so the pipe reaches the child only as its output.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Its warnings would break up the benchmark's lines; they are in the message when it fails.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (error != 0) {
    ::close(out[0]);
    throw std::runtime_error("cannot start " + command.argv[0] + ": " + std::strerror(error));
  }

  // Read until the child closes its output (at its exit), so a full pipe never stalls it.
  ChildRun run;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // 0 means every writer has closed, which is at the child's exit. Any other error also ends the
    // reading.
    if (got <= 0) break;
    run.output.append(buffer, static_cast<size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  pid_t waited;
  // wait4 is retried when a signal cuts it short, so the child is always reaped and its usage
  // collected.
  while ((waited = ::wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (waited != pid) throw std::runtime_error("lost the child " + command.argv[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ostringstream why;
    why << command.argv[0] << " failed ("
        << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status)))
        << ")";
    if (!run.output.empty()) why << ": " << run.output;
    throw std::runtime_error(why.str());
  }
  // These totals come from wait4 for this child alone, not for the benchmark process.
  run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.peakRssBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // ru_maxrss is in KiB on Linux
  return run;
}

std::string LineAfter(const std::string& output, const std::string& prefix) {
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return {};
}

}  // namespace orv::bench
