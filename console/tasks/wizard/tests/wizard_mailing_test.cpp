// A task made in the wizard, run unattended: jobrunner started as cron starts it with the clock
// at the job's minute runs the real zintrel, whose mail reaches the loopback SMTP server.
#include <QCheckBox>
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

  QString folder() const { return QString::fromStdString(install_->folder().string()); }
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

  EXPECT_EQ(RunRunner({QStringLiteral("--at"), QStringLiteral("2026-12-21T07:29")}), 0) << runnerErrors_.toStdString();
  EXPECT_TRUE(server.Messages().empty());
  EXPECT_EQ(RunRunner({QStringLiteral("--at"), QStringLiteral("2026-12-21T07:30")}), 0) << runnerErrors_.toStdString();
  EXPECT_EQ(RunRunner({QStringLiteral("--at"), QStringLiteral("2026-12-21T07:31")}), 0) << runnerErrors_.toStdString();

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
