#pragma once
// Helpers for the mail tests: child processes that are always stopped, test certificates and
// the loopback SMTP server (smtp_test_server.py). Scratch folders are testsupport::TempFolder.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/process.h"

namespace orv::mail::testing {

std::string ReadFile(const std::filesystem::path& path);  // empty when missing
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::vector<std::string> ReadLines(const std::filesystem::path& path);

// A program run with its stdout on a pipe and its stderr in a file; stopped (SIGTERM, then
// SIGKILL) when destroyed if it is still running.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& stderrFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next stdout line, or "" when none comes within the time-out or the program ended.
  std::string ReadLine(std::chrono::milliseconds timeout);
  // Waits for the program to end; its exit status (-1 when killed by a signal).
  int Wait();

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  std::string buffer_;
};

// Runs a program to its end; true when it exits with status 0.
bool RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& stderrFile);

struct Certificate {
  std::filesystem::path cert;
  std::filesystem::path key;
};

// A self-signed RSA certificate made with the openssl tool; subjectAltName as openssl takes it.
Certificate MakeCertificate(const std::filesystem::path& dir, const std::string& stem,
                            const std::string& commonName, const std::string& subjectAltName);

// Runs mime_reader.py over a raw message file, writing its findings into outDir.
testsupport::ProcessResult ReadWithPython(const std::filesystem::path& raw, const std::filesystem::path& outDir);

// smtp_test_server.py on 127.0.0.1, stopped when destroyed.
class SmtpTestServer {
 public:
  struct Options {
    std::string mode = "starttls";  // starttls, plain or stall-data
    Certificate certificate;        // unused in plain mode
    std::string user = "sender@example.test";
    std::string password = "s3cret-Pa55";
    std::string refuseDomain;
    std::string ports;  // "LOW-HIGH" to listen in that range; empty: any free port
  };

  SmtpTestServer(const std::filesystem::path& outDir, const Options& options);

  int port() const { return port_; }
  // Every message the server accepted, in order: msg-1, msg-2...
  std::vector<std::filesystem::path> Messages() const;
  // session.log lines once every connection has been handled to its end (waits up to 5 s).
  std::vector<std::string> SessionLog() const;
  // Connections the server accepted.
  int Connections() const;
  // True when some connection sent this verb before its STARTTLS handshake completed.
  bool SawBeforeTls(const std::string& verb) const;
  // True when some connection sent this verb at all.
  bool Saw(const std::string& verb) const;

 private:
  std::filesystem::path outDir_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace orv::mail::testing
