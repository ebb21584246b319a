#pragma once
// Runs a peer program (the system Python with the Debian packages, poppler's tools, a Perl
// reader) to its end and keeps what it printed, for tests that check our files against an
// independent reader.
#include <gtest/gtest.h>

#include <QtCore/qcontainerfwd.h>  // declared only: tests without Qt keep `slots` and `signals`
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orv::testsupport {

// The Python that has python3-dbfread, python3-dbf and python3-xlrd (the first python3 on PATH
// may not).
inline constexpr char kPython[] = "/usr/bin/python3";

struct ProcessResult {
  std::string command;  // program and arguments, for messages
  int exitCode = -1;    // -1 when it did not start, crashed or ran past its time
  std::string out, err;

  bool ok() const { return exitCode == 0; }
  QString qout() const;  // stdout as UTF-8
  // Lines of stdout without their line ends (a last line without one included).
  std::vector<std::string> Lines() const;
};

// Success when the program exited with 0; else a message naming the command, its exit code,
// stderr and stdout. Use as EXPECT_TRUE(Succeeded(r)) / ASSERT_TRUE(Succeeded(r)).
::testing::AssertionResult Succeeded(const ProcessResult& r);

// Runs `program` with `args` and waits up to `timeout` (then kills it). Never throws.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout = std::chrono::minutes(2));
// /usr/bin/python3 with a script file (or "-m"...) and its arguments.
ProcessResult RunPython(const std::vector<std::string>& args);
// /usr/bin/python3 -c `code` with `args` (sys.argv[1:]).
ProcessResult RunPythonCode(const std::string& code, const std::vector<std::string>& args);
ProcessResult RunPythonCode(const QString& code, const QStringList& args);

// Puts the built program `from` at `to`: a hard link when the build folder shares the file
// system, else a copy. Either way the program's own folder is `to`'s folder, an installation.
void InstallProgram(const std::filesystem::path& from, const std::filesystem::path& to);

// Runs `body` in a forked child whose files may not grow past `limit` bytes (a write past it
// fails with EFBIG; SIGXFSZ is ignored, as the programs set it). Returns the child's exit status
// (the body's return value), or 100 + the signal that ended it.
int RunUnderFileSizeLimit(unsigned long limit, const std::function<int()>& body);

// What RunInChild answers when the child was still running at its limit (it is killed then).
inline constexpr int kChildTimedOut = -1;
// Runs `body` in a forked child and waits for it to exit, at most `limit`. Returns the child's
// exit status (the body's return value), 100 + the signal that ended it, or kChildTimedOut. For
// code that might hang: the test ends either way.
int RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit = std::chrono::minutes(2));

}  // namespace orv::testsupport
