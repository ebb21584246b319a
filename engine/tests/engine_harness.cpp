/*
 * Builds and drives a test installation. The Install constructor generates a chain into a
 * temporary folder, copies zintrel and the BranchSales template in and prepares the own tables.
 * The Add and Set methods plant rows straight into KQDB tables. The Run methods start zintrel as a
 * child process through Start and collect its exit code and progress lines through Finish. Start
 * pins the locale and sets ORV_RUN_DAY to kRunDay, so every run resolves relative dates for the
 * same day. SilentServer accepts connections on a background thread and never answers, while
 * ReadReceived and ReadXls read what the test SMTP server and the exports left behind.
 */
#include "engine/tests/engine_harness.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "engine/error_file.h"
#include "store/common.h"
#include "store/data_store.h"
#include "store/dm_zr.h"
#include "store/settings.h"
#include "store/smtp_secret.h"
#include "store/tests/store_fixture.h"
#include "testsupport/process.h"

namespace orv::engine::testing {

namespace {

// Qt paths from std::filesystem ones, through the narrow string form.
QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

std::string ReadBytes(const fs::path& path) { return mail::testing::ReadFile(path); }

// The chain's out option is overridden so the generated data lands in the installation folder,
// which PrepareDataStore then prepares.
Install::Install(orv::chain::ChainOptions chain) {
  folder_ = temp_.path() / "install";
  chain.out = folder_.string();
  chain_ = orv::chain::GenerateChain(chain);
  testsupport::InstallProgram(ZINTREL_PROGRAM, folder_ / "zintrel");
  fs::create_directories(folder_ / "OVReports");
  fs::copy_file(fs::path(ORV_TEMPLATES_DIR) / "BranchSales.fr3", folder_ / "OVReports" / "BranchSales.fr3");
  store::Common state;
  store::TdmZR dm(Q(folder_), state, store::Settings{});
  store::PrepareDataStore(dm, Q(folder_));
}

void Install::TrustCa(const fs::path& caFile) {
  // Writes orvenstar.ini anew each time, so a later call replaces any earlier content.
  std::ofstream ini(folder_ / "orvenstar.ini");
  ini << "[Mail]\nCaFile=" << caFile.string() << "\n";
}

void Install::SetSmtp(const std::string& host, int port, const std::string& user) {
  // PASSWORD is planted empty; the password itself goes to the separate secret file written by
  // SetPassword.
  store::testing::PlantRow(Kq("SMTPConfig.DBF"), {{"ID", 1},
                                                  {"USERNAME", QString::fromStdString(user)},
                                                  {"PASSWORD", QString()},
                                                  {"SMTPHOST", QString::fromStdString(host)},
                                                  {"SMTPPORT", port}});
}

void Install::SetPassword(const std::string& password) {
  store::WriteSmtpPassword(Kq(store::kSmtpSecretFile), QString::fromStdString(password));
}

void Install::LeaveTablePassword(const std::string& password) {
  // Rewrites record 1 in place, so SetSmtp must have planted the row first.
  auto t = xb::Table::Open(Kq("SMTPConfig.DBF"), xb::OpenMode::Shared);
  xb::RecordBuffer rec = t->RecordFor(1);
  rec.SetText(t->FieldIndex("PASSWORD"), password, t->codec());
  t->Write(1, rec);
}

std::string Install::TablePassword() const {
  auto t = xb::Table::Open(Kq("SMTPConfig.DBF"), xb::OpenMode::Shared);
  // The text is trimmed, so padding of the fixed-width field is not part of the result.
  return xb::GetTrimmedText(t->ReadRecord(1), t->fields()[static_cast<size_t>(t->FieldIndex("PASSWORD"))], t->codec());
}

void Install::AddRecipient(int id, const QString& name, const QString& email, bool deleted) {
  store::testing::PlantRow(Kq("Recipients.DBF"), {{"ID", id}, {"NAME", name}, {"EMAIL", email}}, deleted);
}

void Install::AddGroup(int id, const QString& name, int64_t mask) {
  // The group is always planted active, with the mask stored as a 64-bit value.
  store::testing::PlantRow(Kq("RecipientGroups.DBF"), {{"ID", id}, {"NAME", name}, {"GUsers", QVariant::fromValue<qlonglong>(mask)}, {"ACTIVE", true}});
}

void Install::AddTask(int id, const QString& name, int groupId, int exportType, const QString& comment, bool deleted) {
  store::testing::PlantRow(Kq("Task.DBF"),
        {{"ID", id}, {"TaskName", name}, {"RecGroupID", groupId}, {"ExportType", exportType}, {"Comment", comment}},
        deleted);
}

void Install::AddTaskReport(int taskId, int filterId, const QString& name) {
  store::testing::PlantRow(Kq("TaskReports.DBF"), {{"TaskID", taskId}, {"FilterID", filterId}, {"FilterName", name}});
}

void Install::AddSavedFilter(int id, const QString& name, int reportKey, const std::vector<Criterion>& criteria) {
  store::testing::PlantRow(Kq("FilterMaster.DBF"), {{"ID", id}, {"FilterName", name}, {"ReportKey", reportKey}});
  // Each criterion becomes one FiltersDetail.DBF row under the filter's ID, in the order given.
  for (const auto& [criterion, value] : criteria)
    store::testing::PlantRow(Kq("FiltersDetail.DBF"), {{"ID", id}, {"FilterName", criterion}, {"FilterValu", value}});
}

RunResult Install::Run(const QStringList& arguments, const QString& locale) const {
  QProcess p;
  Start(p, arguments, locale);
  return Finish(p);
}

RunResult Install::RunUnderFileSizeLimit(const QStringList& arguments, long bytes) const {
  QProcess p;
  // The modifier runs in the child before zintrel starts, so only the child is limited; soft and
  // hard limits are set alike, so the child cannot raise the soft one past it.
  p.setChildProcessModifier([bytes] {
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  Start(p, arguments, QStringLiteral("C.UTF-8"));
  return Finish(p);
}

RunResult Install::RunCalling(const QStringList& arguments, const QString& line, const std::function<void()>& onLine) const {
  QProcess p;
  Start(p, arguments, QStringLiteral("C.UTF-8"));
  p.setReadChannel(QProcess::StandardError);
  QByteArray seen;
  // Reads standard error while the run goes on, for at most two minutes, matching against all text
  // seen so far so a line split across reads is still found.
  if (p.waitForStarted(30000)) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (p.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline) {
      p.waitForReadyRead(1000);
      seen += p.readAllStandardError();
      if (QString::fromLocal8Bit(seen).contains(line)) {
        // onLine runs while zintrel may still be running, at most once, and reading stops there.
        onLine();
        break;
      }
    }
  }
  RunResult r = Finish(p);
  // What was read here has left the channel, so it is put back in front of what Finish reads.
  r.stderrText.prepend(QString::fromLocal8Bit(seen));
  return r;
}

std::vector<RunResult> Install::RunTogether(const std::vector<QStringList>& runs) const {
  std::vector<std::unique_ptr<QProcess>> processes;
  for (const QStringList& arguments : runs) {
    processes.push_back(std::make_unique<QProcess>());
    // Every process is started before any is waited for, so the runs overlap; results come back in
    // argument order.
    Start(*processes.back(), arguments, QStringLiteral("C.UTF-8"));
  }
  std::vector<RunResult> results;
  for (auto& p : processes) results.push_back(Finish(*p));
  return results;
}

void Install::Start(QProcess& p, const QStringList& arguments, const QString& locale) const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Display variables are dropped so the child finds no display, and LANGUAGE and LC_TIME so only
  // LC_ALL and LANG set its locale.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_TIME"}) env.remove(QLatin1String(name));
  env.insert(QStringLiteral("LC_ALL"), locale);
  env.insert(QStringLiteral("LANG"), locale);
  env.insert(QStringLiteral("ORV_RUN_DAY"), kRunDay.toString(Qt::ISODate));
  p.setProcessEnvironment(env);
  // The working folder is the temporary folder, not the installation folder the program lives in.
  p.setWorkingDirectory(Q(temp_.path()));
  p.start(Q(folder_ / "zintrel"), arguments);
}

RunResult Install::Finish(QProcess& p) const {
  RunResult r;
  // A process that already ended (RunCalling reads while it runs) has nothing left to wait for.
  const bool ended = p.state() == QProcess::NotRunning && p.error() != QProcess::FailedToStart;
  const bool finished = ended || (p.waitForStarted(30000) && p.waitForFinished(120000));
  r.ended = std::chrono::steady_clock::now();
  // A run that did not end within the wait is killed and reported with exit code -1.
  if (!finished) {
    p.kill();
    p.waitForFinished(5000);
  }
  r.stderrText = QString::fromLocal8Bit(p.readAllStandardError());
  // A crash, a kill or a failed start all give -1, as RunResult's default does.
  r.exitCode = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

namespace {

// Checks, with gtest expectations, that the text ends in CRLF and no line holds a stray CR or LF;
// for example "a\r\nb\r\n" splits into a, b and an empty string, and the empty one is dropped.
std::optional<QStringList> ErrorLines(const fs::path& file) {
  if (!fs::exists(file)) return std::nullopt;
  const QString text = QString::fromUtf8(ReadBytes(file));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n"))) << text.toStdString();
  QStringList lines = text.split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  for (const QString& line : lines) EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << text.toStdString();
  return lines;
}

}  // namespace

std::optional<QStringList> Install::ErrorFile(const QString& taskName) const {
  // The path comes from the engine's own ErrorFilePath, so the tests follow its naming of task
  // folders.
  return ErrorLines(engine::ErrorFilePath(Q(folder_), taskName).toStdString());
}

std::optional<QStringList> Install::PastErrorFile(const QString& taskName) const {
  return ErrorLines(engine::PastErrorFilePath(Q(folder_), taskName).toStdString());
}

std::vector<fs::path> Install::CurrentErrorFiles() const {
  std::vector<fs::path> found;
  const fs::path errors = folder_ / engine::kErrorFolder;
  if (!fs::exists(errors)) return found;
  // Walks every task folder below the error folder; only files named kErrorFileName count.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(errors))
    if (e.path().filename() == engine::kErrorFileName) found.push_back(e.path());
  return found;
}

orv::chain::ChainOptions SmallChain() {
  const QDate today = kRunDay;
  // From kRunDay, 2026-03-10, addMonths(-1) gives a day in February, so the chain covers February
  // and March 2026.
  const QDate lastMonth = today.addMonths(-1);
  orv::chain::ChainOptions o;
  o.companies = 1;
  o.branches = 2;
  o.from = {lastMonth.year(), lastMonth.month()};
  o.to = {today.year(), today.month()};
  o.checksPerDay = 4;
  return o;
}

QDate RunDay(const RunResult& run) {
  // MultilineOption anchors ^ and $ at each line, so the first matching progress line wins.
  static const QRegularExpression line(QStringLiteral("^zintrel: the run's day is (\\d{4}-\\d{2}-\\d{2})$"),
                                       QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = line.match(run.stderrText);
  return m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
}

SilentServer::SilentServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // SMTPConfig.DBF keeps four digits of a port.
  std::random_device random;
  // Starts at a random port in 2000 to 9999 and walks forward, wrapping, through all 8000; for
  // example start 9998 tries 9998, 9999, 2000, 2001 and on.
  const int start = 2000 + static_cast<int>(random() % 8000);
  bool bound = false;
  for (int i = 0; i < 8000 && !bound; ++i) {
    port_ = 2000 + (start - 2000 + i) % 8000;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    bound = ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  if (!bound || ::listen(listener_, 8) != 0) {
    ::close(listener_);
    throw std::runtime_error("cannot listen on 127.0.0.1 below port 10000");
  }
  // Polls with a 50 ms time-out so the loop sees stop_ soon after the destructor sets it.
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd fd{listener_, POLLIN, 0};
      if (::poll(&fd, 1, 50) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      int64_t none = 0;
      // The exchange succeeds only while the value is still 0, so only the first accepted
      // connection records its time.
      firstAccept_.compare_exchange_strong(none, std::chrono::steady_clock::now().time_since_epoch().count());
      accepted_.push_back(client);  // held open, never written to
    }
  });
}

SilentServer::~SilentServer() {
  stop_ = true;
  // The thread is joined before accepted_ is read, since only that thread writes to it.
  thread_.join();
  for (int fd : accepted_) ::close(fd);
  ::close(listener_);
}

std::optional<std::chrono::steady_clock::time_point> SilentServer::FirstConnection() const {
  const int64_t ticks = firstAccept_;
  if (ticks == 0) return std::nullopt;
  // Rebuilds the time point from the stored tick count of the same steady clock.
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}

Received ReadReceived(const fs::path& dir) {
  Received r;
  auto text = [&](const char* name) { return ReadBytes(dir / name); };
  auto lines = [&](const char* name) { return mail::testing::ReadLines(dir / name); };
  r.subject = text("subject.txt");
  r.from = text("from.txt");
  r.to = lines("to.txt");
  r.rcptTo = lines("rcpt_tos.txt");
  r.body = text("body.txt");
  r.defects = text("defects.txt");
  // attachments.txt holds the count; the attachments are then read as attachment-1 up to
  // attachment-N, each as its name, type and bytes.
  const int count = std::stoi(text("attachments.txt"));
  for (int n = 1; n <= count; ++n) {
    const std::string base = "attachment-" + std::to_string(n);
    r.attachments.push_back({ReadBytes(dir / (base + ".name")), ReadBytes(dir / (base + ".type")), ReadBytes(dir / (base + ".bin"))});
  }
  return r;
}

SheetCells ReadXls(const fs::path& file) {
  SheetCells cells;
  for (const testsupport::XlsCell& cell : testsupport::ReadXls(file)) {
    if (cell.kind == testsupport::XlsCell::Kind::Number) cells.numbers << cell.text;
    // Line breaks in text cells become spaces, so a wrapped cell compares as one line.
    if (cell.kind == testsupport::XlsCell::Kind::Text) cells.texts << QString(cell.text).replace(u'\n', u' ');
  }
  return cells;
}

}  // namespace orv::engine::testing
