#pragma once
// The fixture of the zintrel runs: an installation, test certificates and the loopback SMTP
// server it is pointed at, plus the saved filters and expectations the runs share, and the real
// jobrunner started as cron starts it (its test target defines JOBRUNNER_PROGRAM).
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <memory>

#include "engine/tests/engine_harness.h"
#include "reports/tests/report_harness.h"

namespace orv::engine::testing {

class ZintrelTest : public ::testing::Test {
 protected:
  // Installs the program over `chain`; the SMTP settings point at the server started later.
  void SetUpInstall(orv::chain::ChainOptions chain = SmallChain()) {
    install_ = std::make_unique<Install>(chain);
    install_->TrustCa(ServerCertificate().cert);
    install_->SetPassword(kPassword);
  }
  // The test server (STARTTLS and AUTH required unless `options` say otherwise), entered as the
  // installation's SMTP host.
  SmtpServer& StartServer(SmtpServer::Options options = {}) {
    if (options.certificate.cert.empty()) options.certificate = ServerCertificate();
    options.user = kSender;
    options.password = kPassword;
    server_ = std::make_unique<SmtpServer>(work_.path() / "server", options);
    install_->SetSmtp("127.0.0.1", server_->port());
    return *server_;
  }
  const mail::testing::Certificate& ServerCertificate() {
    if (serverCert_.cert.empty())
      serverCert_ = mail::testing::MakeCertificate(work_.path(), "server", "localhost", "IP:127.0.0.1,DNS:localhost");
    return serverCert_;
  }

  // A branch sales saved filter as the filter window writes it (key 1).
  static std::vector<Criterion> BranchSalesCriteria(const QString& rangeCode, const QString& date,
                                                    const QString& companies = {}, const QString& branches = {},
                                                    bool zeroChecks = false) {
    return {{QStringLiteral("DateRangID:"), rangeCode}, {QStringLiteral("Date:"), date},
            {QStringLiteral("Details:"), QStringLiteral("False")}, {QStringLiteral("Companies:"), companies},
            {QStringLiteral("Branches:"), branches}, {QStringLiteral("Open Sessions:"), QStringLiteral("False")},
            {QStringLiteral("Zero checks:"), zeroChecks ? QStringLiteral("True") : QStringLiteral("False")}};
  }

  // A task "weekly" (ID 1, group 1 of `groupMask`, recipient 1 Ann) exporting the last month's
  // branch sales as "Sales" in `exportType`.
  void AddWeeklyTask(int exportType = 0, int64_t groupMask = 2) {
    install_->AddRecipient(1, QStringLiteral("Ann Example"), QStringLiteral("ann@example.test"));
    install_->AddGroup(1, QStringLiteral("Managers"), groupMask);
    install_->AddSavedFilter(1, QStringLiteral("Sales"), 1, BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale")));
    install_->AddTask(1, QStringLiteral("weekly"), 1, exportType, QStringLiteral("Last month's sales"));
    install_->AddTaskReport(1, 1, QStringLiteral("Sales"));
  }

  // The first and last day of the month `monthsBack` months before the month of `today`.
  static std::pair<QDate, QDate> Month(int monthsBack, const QDate& today) {
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-monthsBack);
    return {first, first.addMonths(1).addDays(-1)};
  }

  // Branch sales as the generator's ledger answers it, for the branches `keep` accepts.
  std::map<int, reports::test::ExpectedBranch> Expected(const QDate& from, const QDate& to, bool zeroChecks,
                                                         const std::function<bool(const orv::chain::BranchPlan&)>& keep) {
    const reports::test::Ledger ledger(install_->folder());
    std::map<int, reports::test::ExpectedBranch> all =
        reports::test::ExpectedBranchSales(ledger, reports::test::SalesQuestion(from, to, false, zeroChecks));
    std::map<int, reports::test::ExpectedBranch> kept;
    for (const orv::chain::BranchPlan& b : install_->chain().plan.branches)
      if (keep(b) && all.count(b.estNo)) kept[b.estNo] = all[b.estNo];
    return kept;
  }

  static constexpr uid_t kRunnerUser = 65534;  // nobody: the job runner refuses root

  // When the tests run as root, the installation goes to the user the job runner runs as.
  void HandOverToRunnerUser() {
    if (::geteuid() != 0) return;
    for (const std::filesystem::path& p : {install_->folder(), work_.path()}) {
      ASSERT_EQ(::chown(p.c_str(), kRunnerUser, kRunnerUser), 0) << p;
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        ASSERT_EQ(::lchown(e.path().c_str(), kRunnerUser, kRunnerUser), 0) << e.path();
    }
  }

  // jobrunner --folder <installation> `arguments`, as cron starts it (as the runner's user when
  // the tests run as root). Returns its exit status; -1 when it did not end. Its standard error
  // is added to runnerErrors_.
  int RunRunner(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(work_.path().string()));
    p.setProcessEnvironment(env);
    if (::geteuid() == 0)
      p.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kRunnerUser) != 0 || ::setuid(kRunnerUser) != 0) ::_exit(97);
      });
    p.start(QStringLiteral(JOBRUNNER_PROGRAM),
            QStringList{QStringLiteral("--folder"), QString::fromStdString(install_->folder().string())} + arguments);
    if (!p.waitForFinished(240000)) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    runnerErrors_ += QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  QString runnerErrors_;

  testsupport::TempFolder work_;
  mail::testing::Certificate serverCert_;
  std::unique_ptr<Install> install_;
  std::unique_ptr<SmtpServer> server_;
};

}  // namespace orv::engine::testing
