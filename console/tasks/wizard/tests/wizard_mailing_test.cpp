// A task made in the wizard, run unattended: jobrunner started as cron starts it with the clock
// at the job's minute runs the real zintrel, whose mail reaches the loopback SMTP server.
#include <grp.h>
#include <unistd.h>

#include <QCheckBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimeEdit>
#include <filesystem>

#include "engine/tests/zintrel_fixture.h"
#include "console/tasks/wizard/tests/wizard_user.h"
#include "framework/application_events.h"
#include "store/common.h"
#include "store/dm_zr.h"
#include "store/settings.h"
#include "testsupport/fake_prompts.h"

namespace orv::console::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kRunnerUser = 65534;  // nobody: the runner refuses root

class WizardMailingTest : public engine::testing::ZintrelTest {
 protected:
  // Makes task `answers` in the wizard over the installation, as the console would.
  void MakeTask(const WizardAnswers& answers, const QDateTime& now) {
    store::Common state;
    store::TdmZR dm(folder(), state, store::Settings{});
    testsupport::FakePrompts prompts;
    framework::TOVApplicationEvents events(prompts);
    TaskWizardEnv env{dm, events, folder(), {}, false, [now] { return now; }};
    prompts.onModal = PlayWizard([&](TNewTaskWizard& w) { FinishTask(w, answers); });
    ASSERT_TRUE(RunNewTaskWizard(env, nullptr)) << prompts.errors.join(u'\n').toStdString();
  }

  // When the tests run as root, the installation goes to the user the runner runs as.
  void HandOverToRunnerUser() {
    if (::geteuid() != 0) return;
    for (const fs::path& p : {install_->folder(), work_.path()}) {
      ASSERT_EQ(::chown(p.c_str(), kRunnerUser, kRunnerUser), 0) << p;
      for (const auto& e : fs::recursive_directory_iterator(p))
        ASSERT_EQ(::lchown(e.path().c_str(), kRunnerUser, kRunnerUser), 0) << e.path();
    }
  }

  // jobrunner --folder <installation> --at `at`, as cron starts it (as the runner's user when
  // the tests run as root). Returns its exit status; -1 when it did not end.
  int RunRunner(const QString& at) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(work_.path().string()));
    p.setProcessEnvironment(env);
    if (::geteuid() == 0)
      p.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kRunnerUser) != 0 || ::setuid(kRunnerUser) != 0) ::_exit(97);
      });
    p.start(QStringLiteral(JOBRUNNER_PROGRAM), {QStringLiteral("--folder"), folder(), QStringLiteral("--at"), at});
    if (!p.waitForFinished(240000)) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    runnerErrors_ += QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  QString folder() const { return QString::fromStdString(install_->folder().string()); }
  QString runnerErrors_;
};

TEST_F(WizardMailingTest, ATaskMadeInTheWizardIsMailedWhenTheRunnerReachesItsMinute) {
  SetUpInstall();
  auto& server = StartServer();
  install_->AddRecipient(1, QStringLiteral("Ann Example"), QStringLiteral("ann@example.test"));
  install_->AddGroup(1, QStringLiteral("Managers"), 2);
  install_->AddSavedFilter(1, QStringLiteral("Sales"), 1, BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale")));

  // Mondays at 07:30, made on Monday 14 December 2026; the name's blanks reach the engine whole.
  MakeTask({.name = QStringLiteral("Weekly  Sales Report"), .filters = {QStringLiteral("Sales")},
            .group = QStringLiteral("Managers"), .exportType = 1, .comment = QStringLiteral("Weekly sales"),
            .schedule = QStringLiteral("Weekly"),
            .details =
                [](TriggerPanelsWidget& p) {
                  p.dtStartTimeWeekly()->setTime(QTime(7, 30));
                  p.dayBox(2)->click();
                }},
           QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
  HandOverToRunnerUser();

  EXPECT_EQ(RunRunner(QStringLiteral("2026-12-21T07:29")), 0) << runnerErrors_.toStdString();
  EXPECT_TRUE(server.Messages().empty());
  EXPECT_EQ(RunRunner(QStringLiteral("2026-12-21T07:30")), 0) << runnerErrors_.toStdString();
  EXPECT_EQ(RunRunner(QStringLiteral("2026-12-21T07:31")), 0) << runnerErrors_.toStdString();

  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u) << runnerErrors_.toStdString();
  const engine::testing::Received mail = engine::testing::ReadReceived(messages[0]);
  EXPECT_EQ(mail.subject, "weekly  sales report");  // the engine's lower-case name, both blanks kept
  EXPECT_EQ(mail.to, std::vector<std::string>{"Ann Example\tann@example.test"});
  EXPECT_NE(mail.body.find("Weekly sales"), std::string::npos) << mail.body;
  ASSERT_EQ(mail.attachments.size(), 1u);
  EXPECT_EQ(mail.attachments[0].name, "Sales.pdf");
}

}  // namespace
}  // namespace orv::console::testing
