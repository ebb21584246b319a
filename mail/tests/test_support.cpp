#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orv::mail::testing {
namespace {

std::filesystem::path ScriptPath(const char* name) {
  return std::filesystem::path(ORV_SOURCE_DIR) / "mail" / "tests" / name;
}

}  // namespace

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& stderrFile) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int errFd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errFd < 0) throw std::runtime_error("cannot open " + stderrFile.string());
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipeFds[1], 1);
    dup2(errFd, 2);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  close(errFd);
  if (pid_ < 0) {
    close(pipeFds[0]);
    throw std::runtime_error("fork failed");
  }
  stdout_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    bool ended = false;
    for (int i = 0; i < 60 && !ended; ++i) {
      ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (stdout_ >= 0) close(stdout_);
}

std::string ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const std::size_t lf = buffer_.find('\n');
    if (lf != std::string::npos) {
      std::string line = buffer_.substr(0, lf);
      buffer_.erase(0, lf + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd fd{stdout_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[256];
    const ssize_t n = read(stdout_, chunk, sizeof chunk);
    if (n <= 0) return "";
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

int ChildProcess::Wait() {
  int status = 0;
  const pid_t pid = pid_;
  pid_ = -1;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& stderrFile) {
  ChildProcess child(argv, stderrFile);
  return child.Wait() == 0;
}

Certificate MakeCertificate(const std::filesystem::path& dir, const std::string& stem,
                            const std::string& commonName, const std::string& subjectAltName) {
  Certificate made{dir / (stem + "-cert.pem"), dir / (stem + "-key.pem")};
  const bool ok = RunProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                              "-days", "2", "-keyout", made.key.string(), "-out",
                              made.cert.string(), "-subj", "/CN=" + commonName, "-addext",
                              "subjectAltName=" + subjectAltName},
                             dir / (stem + "-openssl.err"));
  if (!ok) throw std::runtime_error("openssl req failed: " + ReadFile(dir / (stem + "-openssl.err")));
  return made;
}

testsupport::ProcessResult ReadWithPython(const std::filesystem::path& raw, const std::filesystem::path& outDir) {
  return testsupport::RunPython({ScriptPath("mime_reader.py").string(), raw.string(), outDir.string()});
}

SmtpTestServer::SmtpTestServer(const std::filesystem::path& outDir, const Options& options)
    : outDir_(outDir) {
  std::filesystem::create_directories(outDir_);
  std::vector<std::string> argv = {testsupport::kPython, ScriptPath("smtp_test_server.py").string(),
                                   "--mode", options.mode, "--out", outDir_.string(),
                                   "--user", options.user, "--password", options.password};
  if (options.mode != "plain") {
    argv.insert(argv.end(), {"--cert", options.certificate.cert.string(), "--key",
                             options.certificate.key.string()});
  }
  if (!options.refuseDomain.empty()) argv.insert(argv.end(), {"--refuse-domain", options.refuseDomain});
  if (!options.ports.empty()) argv.insert(argv.end(), {"--ports", options.ports});
  process_ = std::make_unique<ChildProcess>(argv, outDir_ / "server.err");
  const std::string line = process_->ReadLine(std::chrono::seconds(20));
  if (line.rfind("PORT ", 0) != 0) {
    throw std::runtime_error("the test SMTP server did not start: " +
                             ReadFile(outDir_ / "server.err"));
  }
  port_ = std::stoi(line.substr(5));
}

std::vector<std::filesystem::path> SmtpTestServer::Messages() const {
  std::vector<std::filesystem::path> found;
  // A message folder is complete once its envelope is written (the server writes it last).
  for (int n = 1; std::filesystem::exists(outDir_ / ("msg-" + std::to_string(n)) / "envelope_from.txt"); ++n) {
    found.push_back(outDir_ / ("msg-" + std::to_string(n)));
  }
  return found;
}

std::vector<std::string> SmtpTestServer::SessionLog() const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (true) {
    const std::vector<std::string> lines = ReadLines(outDir_ / "session.log");
    int open = 0;
    for (const std::string& line : lines) {
      if (line.rfind("CONNECT ", 0) == 0) ++open;
      if (line.rfind("CLOSE ", 0) == 0) --open;
    }
    if (open == 0 || std::chrono::steady_clock::now() > deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int SmtpTestServer::Connections() const {
  int count = 0;
  for (const std::string& line : SessionLog()) count += line.rfind("CONNECT ", 0) == 0;
  return count;
}

bool SmtpTestServer::SawBeforeTls(const std::string& verb) const {
  std::vector<std::string> secured;  // peers whose handshake completed
  for (const std::string& line : SessionLog()) {
    std::istringstream fields(line);
    std::string kind, peer, seen;
    fields >> kind >> peer >> seen;
    if (kind == "TLS") secured.push_back(peer);
    if (kind == "CMD" && seen == verb &&
        std::find(secured.begin(), secured.end(), peer) == secured.end()) {
      return true;
    }
  }
  return false;
}

bool SmtpTestServer::Saw(const std::string& verb) const {
  for (const std::string& line : SessionLog()) {
    std::istringstream fields(line);
    std::string kind, peer, seen;
    fields >> kind >> peer >> seen;
    if (kind == "CMD" && seen == verb) return true;
  }
  return false;
}

}  // namespace orv::mail::testing
