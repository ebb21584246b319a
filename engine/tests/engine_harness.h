#pragma once
// What the engine tests share: an installation folder around a copy of the real zintrel (a
// generated chain, the templates, the prepared own tables, rows planted straight into them),
// the program run as a child process, a server that accepts and never answers, and readers of
// what the test SMTP server received.
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mail/tests/test_support.h"
#include "testsupport/readers.h"
#include "testsupport/temp_folder.h"
#include "tools/chain/chain.h"

class QProcess;

namespace orv::engine::testing {

namespace fs = std::filesystem;

inline constexpr char kSender[] = "sender@example.test";
inline constexpr char kPassword[] = "s3cret-Pa55";

// A criterion of a saved filter: FiltersDetail.FilterName and FilterValu.
using Criterion = std::pair<QString, QString>;

struct RunResult {
  int exitCode = -1;   // -1 when the program crashed or did not end
  QString stderrText;  // its progress lines
  std::chrono::steady_clock::time_point ended;
};

// An installation: zintrel, OVReports, the headquarters tables and branch folders of a
// generated chain, KQDB prepared as the console prepares it at start, and MailReports.
class Install {
 public:
  explicit Install(orv::chain::ChainOptions chain);

  const fs::path& folder() const { return folder_; }
  const orv::chain::ChainSummary& chain() const { return chain_; }
  fs::path Kq(const std::string& file) const { return folder_ / "KQDB" / file; }
  fs::path MailReport(const std::string& file) const { return folder_ / "MailReports" / file; }

  // orvenstar.ini with [Mail] CaFile=`caFile`.
  void TrustCa(const fs::path& caFile);
  // The SMTPConfig.DBF row and the password file.
  void SetSmtp(const std::string& host, int port, const std::string& user = kSender);
  void SetPassword(const std::string& password);
  // PASSWORD of the first SMTPConfig.DBF row set to `password`, as an older console left it.
  void LeaveTablePassword(const std::string& password);
  // PASSWORD of the first SMTPConfig.DBF row.
  std::string TablePassword() const;

  void AddRecipient(int id, const QString& name, const QString& email, bool deleted = false);
  void AddGroup(int id, const QString& name, int64_t mask);
  void AddTask(int id, const QString& name, int groupId, int exportType, const QString& comment, bool deleted = false);
  void AddTaskReport(int taskId, int filterId, const QString& name);
  void AddSavedFilter(int id, const QString& name, int reportKey, const std::vector<Criterion>& criteria);

  // Runs the installed zintrel with `arguments`, without a display, in `locale` (LC_ALL and
  // LANG), from a working folder other than the program's. Waits up to two minutes.
  RunResult Run(const QStringList& arguments, const QString& locale = QStringLiteral("C.UTF-8")) const;

  // Runs zintrel as Run does, with its files limited to `bytes` (RLIMIT_FSIZE).
  RunResult RunUnderFileSizeLimit(const QStringList& arguments, long bytes) const;
  // Runs zintrel as Run does and calls `onLine` once, as soon as a progress line holds `line`
  // (never when none does).
  RunResult RunCalling(const QStringList& arguments, const QString& line, const std::function<void()>& onLine) const;
  // Starts one run per argument list at the same moment and waits for all of them.
  std::vector<RunResult> RunTogether(const std::vector<QStringList>& runs) const;

  // The lines of the error file of `taskName` ("" = of a run without a task name; CRLF line
  // ends checked and removed); nullopt when there is none.
  std::optional<QStringList> ErrorFile(const QString& taskName) const;
  // The lines of the task's past error file (its error before a later success); nullopt when none.
  std::optional<QStringList> PastErrorFile(const QString& taskName) const;
  // Every error file of the installation that stands for a current failure, of any task.
  std::vector<fs::path> CurrentErrorFiles() const;

 private:
  void Start(QProcess& p, const QStringList& arguments, const QString& locale) const;
  RunResult Finish(QProcess& p) const;

  testsupport::TempFolder temp_;
  fs::path folder_;
  orv::chain::ChainSummary chain_;
};

// The day every engine run of the tests takes as today (ORV_RUN_DAY), so that relative ranges
// resolve the same way whenever the tests run.
inline const QDate kRunDay{2026, 3, 10};

// A chain of two branches with data (small and quick) over the month before the run day's and
// the run day's own.
orv::chain::ChainOptions SmallChain();

// The day a run computed its relative date choices for, from its progress lines; invalid when
// it logged none. Expectations are computed from it, never from a clock read at another moment.
QDate RunDay(const RunResult& run);

// The mail tests' SMTP server on 127.0.0.1, on a port below 10000 (SMTPConfig.DBF keeps the
// port in four digits); stopped when destroyed.
class SmtpServer : public mail::testing::SmtpTestServer {
 public:
  using Options = mail::testing::SmtpTestServer::Options;
  SmtpServer(const fs::path& outDir, const Options& options) : SmtpTestServer(outDir, InEngineRange(options)) {}

 private:
  static Options InEngineRange(Options o) {
    o.ports = "2000-9999";
    return o;
  }
};

// Listens on 127.0.0.1 (a port below 10000), accepts connections and never sends a byte.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return port_; }
  // When the first connection was accepted; nullopt when none came.
  std::optional<std::chrono::steady_clock::time_point> FirstConnection() const;

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> firstAccept_{0};  // steady_clock ticks; 0 = none yet
  std::vector<int> accepted_;
  std::thread thread_;
};

// A message the test server kept (its folder msg-N, as mime_reader.py wrote it).
struct Received {
  std::string subject;
  std::string from;                // "name<TAB>address"
  std::vector<std::string> to;     // "name<TAB>address" per recipient
  std::vector<std::string> rcptTo; // the envelope
  std::string body;
  struct File {
    std::string name, type, bytes;
  };
  std::vector<File> attachments;
  std::string defects;
};
Received ReadReceived(const fs::path& messageFolder);

std::string ReadBytes(const fs::path& path);

// Every number cell of an .xls file (xlrd) as "%.2f", and every text cell (line breaks as
// spaces).
struct SheetCells {
  QStringList numbers;
  QStringList texts;
};
SheetCells ReadXls(const fs::path& file);

using testsupport::ReadPdfText;

}  // namespace orv::engine::testing
