// Runs that fail: each ends with the error file (message, task name), a non-zero exit status,
// no mail delivered and nothing sent before TLS; checks of the task row fail before any
// connection is made. Also the wait for a table another program holds, which fails only past
// its limit.
#include <fstream>

#include "engine/tests/zintrel_fixture.h"
#include "xbase/table.h"

namespace orv::engine::testing {
namespace {

namespace fs = std::filesystem;

// The run failed with `fragment` in the error file's first line and the task name in its second.
void ExpectRecordedFailure(const Install& install, const RunResult& run, const QString& fragment,
                           const QString& taskName = QStringLiteral("weekly")) {
  EXPECT_EQ(run.exitCode, 1) << run.stderrText.toStdString();
  const std::optional<QStringList> error = install.ErrorFile(taskName);
  ASSERT_TRUE(error) << run.stderrText.toStdString();
  ASSERT_EQ(error->size(), 2) << error->join(u'|').toStdString();
  EXPECT_TRUE((*error)[0].contains(fragment)) << (*error)[0].toStdString();
  EXPECT_EQ((*error)[1], taskName);
}

void ExpectNothingBeforeTls(const SmtpServer& server) {
  for (const char* verb : {"AUTH", "MAIL", "RCPT", "DATA"}) EXPECT_FALSE(server.SawBeforeTls(verb)) << verb;
  EXPECT_TRUE(server.Messages().empty());
}

// Failures of the SMTP exchange, each against a real server set up to provoke it.
struct SmtpFailure {
  const char* name;
  const char* fragment;  // in the error file's first line
  int64_t groupMask;     // of the task's recipient group
  std::function<void(Install&, const fs::path& work, SmtpServer::Options&)> arrange;
};

void PrintTo(const SmtpFailure& failure, std::ostream* os) { *os << failure.name; }

class SmtpFailures : public ZintrelTest, public ::testing::WithParamInterface<SmtpFailure> {};

TEST_P(SmtpFailures, EndInTheErrorFileWithNothingSent) {
  SetUpInstall();
  SmtpServer::Options options;
  GetParam().arrange(*install_, work_.path(), options);
  AddWeeklyTask(0, GetParam().groupMask);
  auto& server = StartServer(options);
  const RunResult run = install_->Run({QStringLiteral("/TaskName=weekly")});
  ExpectRecordedFailure(*install_, run, QString::fromLatin1(GetParam().fragment));
  ExpectNothingBeforeTls(server);
  EXPECT_EQ(server.Connections(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Smtp, SmtpFailures,
    ::testing::Values(
        SmtpFailure{"NoStartTls", "does not offer STARTTLS", 2,
                    [](Install&, const fs::path&, SmtpServer::Options& o) { o.mode = "plain"; }},
        SmtpFailure{"UntrustedCertificate", "could not be verified", 2,
                    [](Install&, const fs::path& work, SmtpServer::Options& o) {
                      // The server shows a certificate that the CA file does not vouch for.
                      o.certificate = mail::testing::MakeCertificate(work, "impostor", "localhost",
                                                                     "IP:127.0.0.1,DNS:localhost");
                    }},
        SmtpFailure{"WrongPassword", "authentication", 2,
                    [](Install& install, const fs::path&, SmtpServer::Options&) {
                      install.SetPassword("not-the-password");
                    }},
        SmtpFailure{"RefusedRecipient", "refused the recipient bob@blocked.test", 2 + 4,
                    [](Install& install, const fs::path&, SmtpServer::Options& o) {
                      o.refuseDomain = "blocked.test";
                      install.AddRecipient(2, QStringLiteral("Bob"), QStringLiteral("bob@blocked.test"));
                    }}),
    [](const ::testing::TestParamInfo<SmtpFailure>& info) { return std::string(info.param.name); });

// The console packs FiltersDetail.DBF while a scheduled run reads it: the run waits for the
// table (here until the holder sees it waiting and lets go) and mails; a table held past the
// limit fails the run with the reason.
TEST_F(ZintrelTest, ATableHeldExclusivelyIsWaitedForUpToALimit) {
  SetUpInstall();
  AddWeeklyTask();
  auto& server = StartServer();
  const QString waiting = QStringLiteral("which another program holds exclusively");
  {
    std::unique_ptr<xb::Table> held = xb::Table::Open(install_->Kq("FiltersDetail.DBF"), xb::OpenMode::Exclusive);
    const RunResult run = install_->RunCalling({QStringLiteral("/TaskName=weekly")}, waiting, [&] { held.reset(); });
    EXPECT_FALSE(held) << "the run never waited: " << run.stderrText.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    EXPECT_EQ(server.Messages().size(), 1u);
    EXPECT_FALSE(install_->ErrorFile(QStringLiteral("weekly")));
  }
  std::unique_ptr<xb::Table> held = xb::Table::Open(install_->Kq("FiltersDetail.DBF"), xb::OpenMode::Exclusive);
  const RunResult run = install_->Run({QStringLiteral("/TaskName=weekly")});
  EXPECT_TRUE(run.stderrText.contains(waiting)) << run.stderrText.toStdString();
  // The saved filter's rows are read under their row-set lock, which a pack holds as well.
  ExpectRecordedFailure(*install_, run, QStringLiteral("by another program; gave up after waiting 10000 ms"));
  EXPECT_TRUE((*install_->ErrorFile(QStringLiteral("weekly")))[0].contains(QStringLiteral("FiltersDetail.DBF"), Qt::CaseInsensitive));
  EXPECT_EQ(server.Messages().size(), 1u);
}

TEST_F(ZintrelTest, AFailureInTheSecondTaskRowLeavesTheFirstMailSent) {
  SetUpInstall();
  SmtpServer::Options options;
  options.refuseDomain = "blocked.test";
  auto& server = StartServer(options);
  AddWeeklyTask();
  install_->AddRecipient(2, QStringLiteral("Bob"), QStringLiteral("bob@blocked.test"));
  install_->AddGroup(2, QStringLiteral("Mixed"), 2 + 4);
  install_->AddTask(2, QStringLiteral("weekly"), 2, 0, QStringLiteral("to a mixed group"));
  install_->AddTaskReport(2, 1, QStringLiteral("Sales"));
  const RunResult run = install_->Run({QStringLiteral("/TaskName=weekly")});
  ExpectRecordedFailure(*install_, run, QStringLiteral("refused the recipient bob@blocked.test"));
  EXPECT_EQ(server.Connections(), 2);
  ASSERT_EQ(server.Messages().size(), 1u);
  EXPECT_EQ(ReadReceived(server.Messages()[0]).rcptTo, std::vector<std::string>{"ann@example.test"});
}

// The run's own time-out ends it (its message says so); the harness waits for the process's
// exit with a generous limit, so a run that hung would fail rather than pass slowly.
TEST_F(ZintrelTest, ASilentServerIsGivenUp) {
  SetUpInstall();
  AddWeeklyTask();
  SilentServer silent;
  install_->SetSmtp("127.0.0.1", silent.port());
  const RunResult run = install_->Run({QStringLiteral("/TaskName=weekly")});
  ExpectRecordedFailure(*install_, run, QStringLiteral("timed out"));
  EXPECT_NE(run.exitCode, -1) << "the engine did not give up";
  EXPECT_TRUE(silent.FirstConnection()) << "the engine never reached the server";
}

// Checks of the task row: recorded before any connection, and before anything is exported.
struct RowFailure {
  const char* name;
  const char* fragment;
  std::function<void(Install&)> arrange;
};

void PrintTo(const RowFailure& failure, std::ostream* os) { *os << failure.name; }

class RowFailures : public ZintrelTest, public ::testing::WithParamInterface<RowFailure> {};

TEST_P(RowFailures, AreRecordedBeforeAnyConnection) {
  SetUpInstall();
  auto& server = StartServer();
  install_->AddRecipient(1, QStringLiteral("Ann"), QStringLiteral("ann@example.test"));
  install_->AddSavedFilter(1, QStringLiteral("Sales"), 1, BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale")));
  install_->AddTaskReport(1, 1, QStringLiteral("Sales"));
  GetParam().arrange(*install_);
  const RunResult run = install_->Run({QStringLiteral("/TaskName=weekly")});
  ExpectRecordedFailure(*install_, run, QString::fromLatin1(GetParam().fragment));
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_FALSE(fs::exists(install_->MailReport("Sales.xls")));
}

INSTANTIATE_TEST_SUITE_P(
    TaskRow, RowFailures,
    ::testing::Values(
        RowFailure{"MissingGroup", "the recipient group 9 does not exist",
                   [](Install& i) { i.AddTask(1, QStringLiteral("weekly"), 9, 0, QString()); }},
        RowFailure{"EmptyGroup", "the recipient group 2 (\"Nobody\") has no recipients",
                   [](Install& i) {
                     i.AddGroup(2, QStringLiteral("Nobody"), 1 << 20);  // no recipient has ID 20
                     i.AddTask(1, QStringLiteral("weekly"), 2, 0, QString());
                   }},
        RowFailure{"UnknownExportType", "export type 2",
                   [](Install& i) {
                     i.AddGroup(1, QStringLiteral("Managers"), 2);
                     i.AddTask(1, QStringLiteral("weekly"), 1, 2, QString());
                   }},
        RowFailure{"InvalidAddress",
                   "Task \"weekly\" (ID 1): recipient ID 3 (\"Carol\") address \"carol.chain.test\" is not a valid e-mail address",
                   [](Install& i) {
                     i.AddRecipient(3, QStringLiteral("Carol"), QStringLiteral("carol.chain.test"));
                     i.AddGroup(1, QStringLiteral("Managers"), 2 | 8);  // Ann (1) first, then Carol (3)
                     i.AddTask(1, QStringLiteral("weekly"), 1, 0, QString());
                   }},
        RowFailure{"TwoLinesOfOneName", "two saved filters under the name \"Sales\"",
                   [](Install& i) {
                     i.AddGroup(1, QStringLiteral("Managers"), 2);
                     i.AddTask(1, QStringLiteral("weekly"), 1, 0, QString());
                     i.AddTaskReport(1, 1, QStringLiteral("Sales"));
                   }}),
    [](const ::testing::TestParamInfo<RowFailure>& info) { return std::string(info.param.name); });

TEST_F(ZintrelTest, AFailingSecondReportLineStopsTheRowBeforeAnyMail) {
  SetUpInstall();
  auto& server = StartServer();
  AddWeeklyTask();
  // A manual range without its saved dates: never the period of the line before it.
  install_->AddSavedFilter(2, QStringLiteral("No Dates"), 1,
                           {{QStringLiteral("DateRangID:"), QStringLiteral("0")}, {QStringLiteral("Branches:"), QString()}});
  install_->AddSavedFilter(3, QStringLiteral("Third"), 1, BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale")));
  install_->AddTaskReport(1, 2, QStringLiteral("No Dates"));
  install_->AddTaskReport(1, 3, QStringLiteral("Third"));
  const RunResult run = install_->Run({QStringLiteral("/TaskName=weekly")});
  ExpectRecordedFailure(*install_, run,
                        QStringLiteral("Saved filter \"No Dates\" (ID 2): no report period: its DateRangID: is 0 "
                                       "(Set Manually) and it has no Date: criterion"));
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_TRUE(fs::exists(install_->MailReport("Sales.xls")));  // the first line was exported
  EXPECT_FALSE(fs::exists(install_->MailReport("No Dates.xls")));
  EXPECT_FALSE(fs::exists(install_->MailReport("Third.xls")));
}

// A saved list keeps 250 characters: one that fills them all was cut by whatever wrote it, and
// its last entry may name another branch than the one chosen. 249 characters are whole.
TEST_F(ZintrelTest, ASavedListThatFillsItsFieldIsRefused) {
  SetUpInstall();
  auto& server = StartServer();
  install_->AddRecipient(1, QStringLiteral("Ann"), QStringLiteral("ann@example.test"));
  install_->AddGroup(1, QStringLiteral("Managers"), 2);
  install_->AddTask(1, QStringLiteral("weekly"), 1, 0, QStringLiteral("sales"));
  install_->AddTaskReport(1, 1, QStringLiteral("Sales"));
  // "1,1,...,1" of 249 characters, then one more digit: 250.
  QString list = QStringLiteral("1");
  while (list.size() < 249) list += QStringLiteral(",1");
  ASSERT_EQ(list.size(), 249);
  install_->AddSavedFilter(1, QStringLiteral("Sales"), 1,
                           BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale"), {}, list + QStringLiteral("2")));
  const RunResult cut = install_->Run({QStringLiteral("/TaskName=weekly")});
  ExpectRecordedFailure(*install_, cut, QStringLiteral("\"Branches:\" fills all 250 characters"));
  EXPECT_EQ(server.Connections(), 0);

  install_->AddSavedFilter(2, QStringLiteral("Sales"), 1,
                           BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale"), {}, list));
  install_->AddTask(2, QStringLiteral("whole"), 1, 0, QStringLiteral("sales"));
  install_->AddTaskReport(2, 2, QStringLiteral("Sales"));
  const RunResult whole = install_->Run({QStringLiteral("/TaskName=whole")});
  EXPECT_EQ(whole.exitCode, 0) << whole.stderrText.toStdString();
  EXPECT_EQ(server.Messages().size(), 1u);
}

TEST_F(ZintrelTest, AReportLineWhoseSavedFilterIsGoneIsAnError) {
  SetUpInstall();
  auto& server = StartServer();
  AddWeeklyTask();
  install_->AddTaskReport(1, 77, QStringLiteral("Deleted Filter"));
  const RunResult run = install_->Run({QStringLiteral("/TaskName=weekly")});
  ExpectRecordedFailure(*install_, run, QStringLiteral("the saved filter 77 does not exist"));
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(ZintrelTest, AFailedExportIsAnErrorAndAnOlderFileIsNeverMailed) {
  SetUpInstall();
  auto& server = StartServer();
  AddWeeklyTask();
  mail::testing::WriteFile(install_->MailReport("Sales.xls"), "last week's report");
  fs::remove(install_->folder() / "OVReports" / "BranchSales.fr3");
  const RunResult run = install_->Run({QStringLiteral("/TaskName=weekly")});
  ExpectRecordedFailure(*install_, run, QStringLiteral("BranchSales.fr3"));
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_FALSE(fs::exists(install_->MailReport("Sales.xls")));
}

TEST_F(ZintrelTest, AnUnusableSettingsFileEndsTheStartInTheErrorFile) {
  SetUpInstall();
  auto& server = StartServer();
  AddWeeklyTask();
  std::ofstream(install_->folder() / "orvenstar.ini", std::ios::app) << "[Tables]\nCtodFormat=DDMM\n";
  ExpectRecordedFailure(*install_, install_->Run({QStringLiteral("/TaskName=weekly")}),
                        QStringLiteral("Tables/CtodFormat"));
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_FALSE(fs::exists(install_->MailReport("Sales.xls")));
}

TEST_F(ZintrelTest, EachFailingRunReplacesTheErrorFileAndASuccessfulOneLeavesIt) {
  SetUpInstall();
  auto& server = StartServer();
  install_->AddRecipient(1, QStringLiteral("Ann"), QStringLiteral("ann@example.test"));
  install_->AddSavedFilter(1, QStringLiteral("Sales"), 1, BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale")));
  install_->AddTask(1, QStringLiteral("weekly"), 5, 0, QString());
  install_->AddTaskReport(1, 1, QStringLiteral("Sales"));

  ExpectRecordedFailure(*install_, install_->Run({QStringLiteral("/TaskName=weekly")}),
                        QStringLiteral("the recipient group 5 does not exist"));
  install_->AddGroup(5, QStringLiteral("Nobody yet"), 0);
  ExpectRecordedFailure(*install_, install_->Run({QStringLiteral("/TASKNAME=Weekly")}),
                        QStringLiteral("has no recipients"));
  EXPECT_FALSE(install_->ErrorFile(QStringLiteral("weekly"))->join(u' ').contains(QStringLiteral("does not exist")));

  // Another task's success leaves the record of the failure in place.
  install_->AddGroup(6, QStringLiteral("Managers"), 2);
  install_->AddTask(2, QStringLiteral("daily"), 6, 1, QStringLiteral("ok"));
  install_->AddTaskReport(2, 1, QStringLiteral("Sales"));
  const RunResult ok = install_->Run({QStringLiteral("/TaskName=daily")});
  EXPECT_EQ(ok.exitCode, 0) << ok.stderrText.toStdString();
  EXPECT_EQ(server.Messages().size(), 1u);
  ASSERT_TRUE(install_->ErrorFile(QStringLiteral("weekly")));
  EXPECT_TRUE((*install_->ErrorFile(QStringLiteral("weekly")))[0].contains(QStringLiteral("has no recipients")));
}

}  // namespace
}  // namespace orv::engine::testing
