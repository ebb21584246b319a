/*
 * Runs peer programs through QProcess and keeps their output in a ProcessResult, which Succeeded
 * turns into a GoogleTest message. The Python helpers only build argument lists and all end in
 * RunProgram. The fork-based runners share ForkAndWait: the child runs a setup step, then the
 * body, and exits with the body's value, while the parent polls waitpid until the child ends or
 * the limit passes.
 */
#include "testsupport/process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

namespace orv::testsupport {

QString ProcessResult::qout() const { return QString::fromUtf8(out); }

// Splits at each newline: "a\nb" gives {"a", "b"}, "a\n" gives {"a"}, and empty output gives no
// line at all.
std::vector<std::string> ProcessResult::Lines() const {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(out.substr(start, nl - start));
  if (start < out.size()) lines.push_back(out.substr(start));
  return lines;
}

::testing::AssertionResult Succeeded(const ProcessResult& r) {
  if (r.ok()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << r.command;
  // exitCode stays -1 unless RunProgram saw a normal exit, so a negative code covers a failed
  // start, a signal and a timeout alike.
  if (r.exitCode < 0) failure << "\ndid not start, crashed or ran out of time";
  else failure << "\nexited with " << r.exitCode;
  return failure << "\n--- stderr:\n" << r.err << "\n--- stdout:\n" << r.out;
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout) {
  ProcessResult r;
  r.command = program;
  QStringList qargs;
  for (const std::string& a : args) {
    qargs << QString::fromStdString(a);
    // Each argument is quoted and cut to its first 200 characters in the message only; the program
    // still gets it whole.
    r.command += " '" + a.substr(0, 200) + (a.size() > 200 ? "...'" : "'");
  }
  QProcess p;
  p.start(QString::fromStdString(program), qargs);
  // Starting may take up to 30 s on top of `timeout`; finished is false when either wait fails.
  const bool finished = p.waitForStarted(30000) && p.waitForFinished(static_cast<int>(timeout.count()));
  // A program still running at the timeout is killed and given up to 5 s to end, so the output
  // read below stops where it was cut off.
  if (!finished && p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(5000);
  }
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  // Only a normal exit sets exitCode; otherwise QProcess's error text is added to stderr for the
  // failure message.
  if (finished && p.exitStatus() == QProcess::NormalExit) r.exitCode = p.exitCode();
  else r.err += "\n(" + p.errorString().toStdString() + ")";
  return r;
}

ProcessResult RunPython(const std::vector<std::string>& args) { return RunProgram(kPython, args); }

ProcessResult RunPythonCode(const std::string& code, const std::vector<std::string>& args) {
  std::vector<std::string> all{"-c", code};
  all.insert(all.end(), args.begin(), args.end());
  return RunPython(all);
}

ProcessResult RunPythonCode(const QString& code, const QStringList& args) {
  std::vector<std::string> converted;
  for (const QString& a : args) converted.push_back(a.toStdString());
  return RunPythonCode(code.toStdString(), converted);
}

void InstallProgram(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code linkError;
  // Linking fails across file systems or when `to` exists; copy_file, called without an
  // error_code, then throws std::filesystem::filesystem_error if it fails too.
  std::filesystem::create_hard_link(from, to, linkError);
  if (linkError) std::filesystem::copy_file(from, to);
}

namespace {

// How long a body under a file-size limit may take: far past any write test, met only by a hang.
constexpr auto kFileSizeLimitedBodyLimit = std::chrono::minutes(10);
// The longest pause between two looks at a child that has not ended yet.
constexpr auto kLongestChildPoll = std::chrono::milliseconds(50);

// Forks; the child runs `setup` then `body` and exits with the body's value. Waits for the child
// up to `limit` (then kills it and answers kChildTimedOut).
int ForkAndWait(const std::function<void()>& setup, const std::function<int()>& body, std::chrono::milliseconds limit) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The child never returns into the test's code: _exit ends it without running atexit handlers
    // or flushing stdio buffers copied from the parent.
    setup();
    _exit(body());
  }
  // A failed fork answers the same value as a timeout.
  if (pid < 0) return kChildTimedOut;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto pause = std::chrono::milliseconds(1);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // EINTR just retries; any other waitpid error gives up as kChildTimedOut.
    if (done < 0 && errno != EINTR) return kChildTimedOut;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // The blocking waitpid after SIGKILL collects the killed child, so it does not stay behind
      // as a zombie.
      waitpid(pid, &status, 0);
      return kChildTimedOut;
    }
    std::this_thread::sleep_for(pause);
    // The pause doubles from 1 ms up to kLongestChildPoll: 1, 2, 4, 8, 16, 32, then 50 ms each, so
    // a short child is noticed quickly.
    pause = std::min(pause * 2, kLongestChildPoll);
  }
  // A child killed by signal 9 answers 109; one that exits with 3 answers 3.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace

int RunUnderFileSizeLimit(unsigned long limit, const std::function<int()>& body) {
  return ForkAndWait(
      [limit] {
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{limit, limit};
        // Exit code 90 tells the caller the limit could not be set; the body then never runs.
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(90);
      },
      body, kFileSizeLimitedBodyLimit);
}

int RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit) {
  return ForkAndWait([] {}, body, limit);
}

}  // namespace orv::testsupport
